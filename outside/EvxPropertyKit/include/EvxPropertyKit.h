// The property kit: property databases, the property trees made from them,
// the typed views of a property and the reference-count base
// (ReferenceCount.h).
//
// A database is an XML file of property templates. Each template makes a
// property with its name, id, kind, default value and description, its allowed
// values or range, and the sub-properties its value calls for. The root of an
// operation's tree is the database's root template ("Type", whose values are
// the job kinds). See property_db/README.md for the file format.
//
// A CPU's database is the file that the table cpu_databases.txt names for the
// CPU's id, with the files attached to it; its functions may throw (the
// tests make them, EvxPropertyKitTesting.h), no other function does.
// Reference rules: TargetOperationsProperty.h.
#pragma once

#include "ReferenceCount.h"
#include "ReferenceCounting.h"
#include "TargetOperationsProperty.h"
#include "platform/export.h"

// Opens the database file: first in the folder named by LUMEN_XMLDB, then in
// the folder property_db beside the kit. The id of the database; the same id
// for a file already open; -1 when the file is missing or malformed. The second
// argument is reserved.
QX_EXPORT int CreatePropertyDBByName(const char* fileName, unsigned reserved);

// The database of the CPU: the table cpu_databases.txt (in the folder named by
// LUMEN_XMLDB, else in property_db beside the kit; lines "<cpu id> <file>
// <entity name>") names its file, opened as by CreatePropertyDBByName, and
// every call makes a database of its own over it. The entity name goes into
// the buffer, terminated within the size; the flag becomes false; the version
// is reserved. -1, with an empty name, for an id the table does not hold or a
// file that is missing or malformed.
QX_EXPORT int CreatePropertyDB(int cpuId, char* entityName, int size, bool* flag, int version);

// Forgets a database of CreatePropertyDB; other ids are left alone. Trees
// made from it stay whole.
QX_EXPORT void ReleasePropertyDB(int databaseId);

// The templates of the file (found as by CreatePropertyDBByName) join the CPU
// database: its own top-level templates and variants keep their names, the
// file's are added. False for an id that is no CPU database, or a file that is
// missing or malformed.
QX_EXPORT bool AttachPropertyDB(const char* fileName, int databaseId);

// The device's cross-trigger and XTM descriptions for a CPU database. Those
// with a file join its templates to the database as AttachPropertyDB does (a
// file that is missing or malformed, or an id that is no CPU database,
// changes nothing); UpdateDBForCTIEx only records its arguments. Each goes
// into the journal with its arguments and may be made to throw
// (EvxPropertyKitTesting.h). True when the database changed.
QX_EXPORT bool UpdateDBForCTI(const char* fileName, int databaseId);
QX_EXPORT bool UpdateDBForCTI_XTRIG(const char* fileName, const char* functionName, const char* kind,
                                    int databaseId);
QX_EXPORT bool UpdateDBForCTIEx(const char* functionName, unsigned functionNumber, int databaseId);
QX_EXPORT bool UpdateAllDBsForXTM(const char* fileName, int databaseId);

// A new tree from the database's root template, with no reference taken yet;
// null for an unknown id. A test may make it throw (EvxPropertyKitTesting.h).
QX_EXPORT TargetOperations::IProperty* GetRootProperty(int databaseId);

// A new tree, with no reference taken yet, from the root template of the
// database file, found and kept open as by CreatePropertyDBByName; null when
// the file is missing or malformed. A test may make it throw.
QX_EXPORT TargetOperations::IProperty* GetRootPropertyByFile(const char* fileName);

// A new property, with one reference, from the template of that name: a
// top-level template first, else the first one in the file; null when none.
QX_EXPORT TargetOperations::IProperty* GetPropertyFromDB(int databaseId, const char* name);
// The same from the template of that id (a 32-bit pattern such as
// 0x80070010): a top-level template first, else the first one in the file.
// A test may make it throw.
QX_EXPORT TargetOperations::IProperty* GetPropertyFromDBByEnum(int databaseId, unsigned id);

// The database's own property of the template GetPropertyFromDB would take,
// and of the first template of that name and id (top-level first, then in
// the order of the file); null when none. Made on the first request and
// kept by the kit until EvxPropertyKitTest_Reset: the caller takes no
// reference, and what it changes stays changed for the next caller.
QX_EXPORT TargetOperations::IProperty* GetPropertyFromDB_noClone(int databaseId, const char* name);
QX_EXPORT TargetOperations::IProperty* GetPropertyFromDBByNameEnum_noClone(int databaseId, const char* name,
                                                                          unsigned state);

// Rebuilds the property's sub-properties for its current value: sub-properties
// its value still calls for stay as they are (and are rebuilt in turn), those
// it no longer calls for are released, missing ones are made with their
// defaults. Sub-properties not made from the database stay. False, with
// nothing changed, for an unknown id or a property not made from a database.
QX_EXPORT bool UpdateSubProperties(int databaseId, TargetOperations::IProperty* property);

// Switches a "Type" property to the database's system-trace variant of its
// template: the allowed values become the variant's, a value the variant does
// not allow becomes its default, and the sub-properties are rebuilt. False,
// with nothing changed, when the database has no such variant.
QX_EXPORT bool UpdateSTMType(TargetOperations::IProperty* typeProperty, int databaseId);

// Takes the values below the incoming root into the own tree, matching
// sub-properties by name level by level. The roots' own values are left as
// they are: a root value names the job kind, and what another kind means for
// the own tree is the caller's to decide. Where a value below the root
// changes, the own property's sub-properties are rebuilt for it before its
// sub-properties are matched. A value of another kind, or one a read-only
// property refuses, is left. False when either tree is not a property of the
// kit or the id is unknown. The last two arguments are reserved.
QX_EXPORT bool ConvertBack(int databaseId, TargetOperations::IProperty* incoming, TargetOperations::IProperty* own,
                           void* reserved1, void* reserved2);

// With true the property's sub-properties become unavailable (IsUnavailable),
// with false available again; the property itself is left. Journaled. False
// for a property of another library.
QX_EXPORT bool DisableChildForDisabledAllowed(TargetOperations::IProperty* property, bool flag);

// Typed views of a property, each with one reference; null for null or a
// property of another kind. The five without "I" answer the kit's own class,
// also with one reference, and null for a view of another library's class
// (whose reference they give back). One implementation, the OBJECT library
// qx_property_casts, serves the kit and every library that offers the same
// exports.
QX_EXPORT TargetOperations::IBooleanProperty* CastIBoolean(TargetOperations::IProperty* property);
QX_EXPORT TargetOperations::IIntegerProperty* CastIInteger(TargetOperations::IProperty* property);
QX_EXPORT TargetOperations::IStringProperty* CastIString(TargetOperations::IProperty* property);
QX_EXPORT TargetOperations::ILocationProperty* CastILocation(TargetOperations::IProperty* property);
QX_EXPORT TargetOperations::ILocationProperty2* CastILocation2(TargetOperations::IProperty* property);
QX_EXPORT TargetOperations::BooleanProperty* CastBoolean(TargetOperations::IProperty* property);
QX_EXPORT TargetOperations::IntegerProperty* CastInteger(TargetOperations::IProperty* property);
QX_EXPORT TargetOperations::LocationProperty* CastLocation(TargetOperations::IProperty* property);
QX_EXPORT TargetOperations::StringProperty* CastString(TargetOperations::IProperty* property);
QX_EXPORT TargetOperations::LocationProperty2* CastLocation2(TargetOperations::IProperty* property);
