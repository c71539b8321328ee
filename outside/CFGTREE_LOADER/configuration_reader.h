// Reads a target configuration file (XML) into a Configuration.
//
//   <configuration>
//     <fault call="SysGetBoardName" board="b1" after="1" count="2" message="..."/>
//     <board name="b1" datafile="optional path" soc="optional SoC name">
//       <probe section="scanlib" name="ecom_drvr" value="pylh.out"/>
//       <processor name="cpu0" id="0x04000000" parent="tap0" datafile="optional path">
//         <property name="TraceDeviceId" value="5"/>
//       </processor>
//     </board>
//   </configuration>
//
// Integers are decimal or "0x" hexadecimal and fit 32 bits (signed or not).
// A parent names a processor of the same board; a relative data file path is
// relative to the configuration file's folder. External DTDs and external
// entities are never read. A fault on SysCloneProcessor makes it return null.
//
// A board that names its SoC ("vell2") lists only processors of that SoC, with
// their ids; once the whole file is read, the target-access simulation
// (EmuTgtLink, bound by name) makes each such board that SoC.
#pragma once

#include <memory>
#include <string>

#include "configuration.h"

namespace CfgTree {

// Throws std::runtime_error naming the file (and line) when the file cannot
// be read or does not describe a valid configuration.
std::shared_ptr<Configuration> ReadConfiguration(const std::string& path);

}  // namespace CfgTree
