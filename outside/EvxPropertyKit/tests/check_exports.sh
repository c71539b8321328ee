#!/bin/sh
# Usage: check_exports.sh EvxPropertyKit.so
# Fails unless the kit's dynamic symbol table holds every function and class
# the package takes from the kit, and nothing of the static libraries in it.
set -eu
kit=$1
symbols=$(nm -D --defined-only -C "$kit")
status=0
for expected in \
    'CreatePropertyDBByName(char const*, unsigned int)' \
    'CreatePropertyDB(int, char*, int, bool*, int)' \
    'ReleasePropertyDB(int)' \
    'AttachPropertyDB(char const*, int)' \
    'UpdateDBForCTI(char const*, int)' \
    'UpdateDBForCTI_XTRIG(char const*, char const*, char const*, int)' \
    'UpdateDBForCTIEx(char const*, unsigned int, int)' \
    'UpdateAllDBsForXTM(char const*, int)' \
    'GetRootProperty(int)' \
    'GetRootPropertyByFile(char const*)' \
    'GetPropertyFromDB(int, char const*)' \
    'GetPropertyFromDBByEnum(int, unsigned int)' \
    'GetPropertyFromDB_noClone(int, char const*)' \
    'GetPropertyFromDBByNameEnum_noClone(int, char const*, unsigned int)' \
    'UpdateSubProperties(int, TargetOperations::IProperty*)' \
    'UpdateSTMType(TargetOperations::IProperty*, int)' \
    'ConvertBack(int, TargetOperations::IProperty*, TargetOperations::IProperty*, void*, void*)' \
    'DisableChildForDisabledAllowed(TargetOperations::IProperty*, bool)' \
    'CastIBoolean(TargetOperations::IProperty*)' \
    'CastIInteger(TargetOperations::IProperty*)' \
    'CastIString(TargetOperations::IProperty*)' \
    'CastILocation(TargetOperations::IProperty*)' \
    'CastILocation2(TargetOperations::IProperty*)' \
    'CastBoolean(TargetOperations::IProperty*)' \
    'CastString(TargetOperations::IProperty*)' \
    'CastInteger(TargetOperations::IProperty*)' \
    'CastLocation(TargetOperations::IProperty*)' \
    'CastLocation2(TargetOperations::IProperty*)' \
    'EvxPropertyKitTest_LiveObjects' \
    'EvxPropertyKitTest_RefuseDatabase' \
    'EvxPropertyKitTest_RefuseRoot' \
    'EvxPropertyKitTest_Calls' \
    'EvxPropertyKitTest_ClearCalls' \
    'EvxPropertyKitTest_ThrowNext' \
    'TargetOperations::NameAndDescription::NameAndDescription(char const*, char const*)' \
    'TargetOperations::ValueAttribute::ValueAttribute(char const*, unsigned int, unsigned int, bool, char const*)' \
    'TargetOperations::Property::Construct(TargetOperations::NameAndDescription const&)' \
    'TargetOperations::BooleanProperty::Construct(TargetOperations::NameAndDescription const&, bool)' \
    'TargetOperations::IntegerProperty::Construct(TargetOperations::NameAndDescription const&, unsigned long, bool)' \
    'TargetOperations::StringProperty::Construct(TargetOperations::NameAndDescription const&, char const*)' \
    'TargetOperations::LocationProperty::Construct(TargetOperations::NameAndDescription const&, unsigned int)' \
    'TargetOperations::LocationProperty2::Construct(TargetOperations::NameAndDescription const&, unsigned long)' \
    'typeinfo for ReferenceCounting::IReferenceCount' \
    'TargetOperations::ReferenceCount::ReferenceCount()' \
    'TargetOperations::ReferenceCount::AddRef()' \
    'TargetOperations::ReferenceCount::Release()' \
    'typeinfo for TargetOperations::ReferenceCount' \
    'typeinfo for TargetOperations::IProperty' \
    'typeinfo for TargetOperations::IAttachableProperty' \
    'typeinfo for TargetOperations::Property' \
    'typeinfo for TargetOperations::StringProperty' \
    'Qx::Kel::Lumen::lumenToolsError::lumenToolsError(char const*, Qx::Kel::Lumen::lumenToolsErrorIF::Severity_Type)' \
    'Qx::Kel::Lumen::lumenToolsError::GetErrorText() const' \
    'typeinfo for Qx::Kel::Lumen::lumenToolsError' \
    'Qx::Kel::Lumen::lumenToolsError::DefaultTitle'; do
    if ! printf '%s\n' "$symbols" | grep -qF -- " $expected"; then
        echo "missing export: $expected"
        status=1
    fi
done
# The process-wide members of the platform layer are exported by every module
# on purpose.
shared='Platform::ProcessShared::'
for unexpected in 'QX_KEL::' 'Platform::' 'xercesc' 'EvxPropertyKitDetail::'; do
    if printf '%s\n' "$symbols" | grep -vF -- "$shared" | grep -qF -- "$unexpected"; then
        echo "unexpected exports of $unexpected:"
        printf '%s\n' "$symbols" | grep -vF -- "$shared" | grep -F -- "$unexpected" | head -5
        status=1
    fi
done
exit $status
