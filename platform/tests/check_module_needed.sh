#!/bin/sh
# Usage: check_module_needed.sh <module.so> [--allow <file>]... <folder>...
# Fails when one of the module's NEEDED entries names a library found in the
# given folders (the package's own modules): modules bind each other by name at
# run time and never link against one another. A link in those folders to a
# library of the system (build/bin/argtable2.so) stands for a library that is
# bound by name too, so a NEEDED entry naming the library it links to fails
# as well. An outside library that the module links by design is named with
# --allow; its stand-in lives in the same folders.
module=$1
shift
allowed=
while [ "$1" = "--allow" ]; do
    allowed="$allowed $2"
    shift 2
done
if [ ! -f "$module" ]; then
    echo "$module: missing"
    exit 1
fi
status=0
for needed in $(readelf -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    echo "$module: NEEDED $needed"
    case " $allowed " in
    *" $needed "*)
        echo "$module: links the outside library $needed by design"
        continue
        ;;
    esac
    for folder in "$@"; do
        if [ -e "$folder/$needed" ]; then
            echo "$module: links $needed of $folder"
            status=1
        fi
        for link in $(find "$folder" -maxdepth 1 -type l 2>/dev/null); do
            if [ "$(basename "$(readlink -f "$link")")" = "$needed" ] ||
                [ "$(basename "$(readlink "$link")")" = "$needed" ]; then
                echo "$module: links $needed, which $link binds by name"
                status=1
            fi
        done
    done
done
exit $status
