#!/bin/sh
# Usage: check_setup_manager_needed.sh <module.so>
# The setup manager links CFGTREE_LOADER.so by import and no other library of
# the package (those beside it), and finds it through RUNPATH $ORIGIN.
module=$1
folder=$(dirname "$module")
status=0

needed=$(readelf -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' |
    while read -r library; do [ -e "$folder/$library" ] && echo "$library"; done)
echo "$module: package libraries needed: $needed"
[ "$needed" = "CFGTREE_LOADER.so" ] || { echo "expected CFGTREE_LOADER.so alone"; status=1; }

runpath=$(readelf -d "$module" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
echo "$module: RUNPATH $runpath"
[ "$runpath" = '$ORIGIN' ] || { echo "expected RUNPATH \$ORIGIN"; status=1; }
exit $status
