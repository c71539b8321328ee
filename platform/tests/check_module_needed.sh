#!/bin/sh
# Usage: check_module_needed.sh <module.so> <folder>...
# Fails when one of the module's NEEDED entries names a library found in the
# given folders (the package's own modules): modules bind each other by name at
# run time and never link against one another.
module=$1
shift
if [ ! -f "$module" ]; then
    echo "$module: missing"
    exit 1
fi
status=0
for needed in $(readelf -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    echo "$module: NEEDED $needed"
    for folder in "$@"; do
        if [ -e "$folder/$needed" ]; then
            echo "$module: links $needed of $folder"
            status=1
        fi
    done
done
exit $status
