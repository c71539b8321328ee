#!/bin/sh
# Usage: check_setup_manager_module.sh <module.so>
# The setup manager needs CFGTREE_LOADER.so and no other library of the
# package (those that sit beside it), finds it through RUNPATH $ORIGIN, and
# exports EVXT_GetSetupManager alone. Instantiations of the standard library,
# the process-wide platform state and the type information of the interface
# it hands out are not exports of its own.
module=$1
folder=$(dirname "$module")
status=0

needed=$(readelf -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' |
    while read -r library; do [ -e "$folder/$library" ] && echo "$library"; done)
echo "package libraries needed: $needed"
[ "$needed" = "CFGTREE_LOADER.so" ] || { echo "expected CFGTREE_LOADER.so alone"; status=1; }

runpath=$(readelf -d "$module" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
echo "RUNPATH: $runpath"
[ "$runpath" = '$ORIGIN' ] || { echo "expected RUNPATH \$ORIGIN"; status=1; }

exports=$(nm -D --defined-only "$module" | awk '{ print $3 }' |
    grep -Ev '^_Z(T[ISV]|GV|Z)?N?K?(St|9__gnu_cxx)|^_ZN8Platform13ProcessShared|^_ZT[ISV]N8EvxTrace14SetupManager_tE')
echo "exports: $exports"
[ "$exports" = "EVXT_GetSetupManager" ] || { echo "expected EVXT_GetSetupManager alone"; status=1; }
exit $status
