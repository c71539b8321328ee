#!/bin/sh
# Usage: check_module_layout.sh <module.so>...
# Fails unless each module exists under its own name (no "lib" prefix) and
# carries a RUNPATH that starts with $ORIGIN.
status=0
for module in "$@"; do
    case "$(basename "$module")" in
        lib*) echo "$module: has a lib prefix"; status=1; continue ;;
    esac
    if [ ! -f "$module" ]; then
        echo "$module: missing"; status=1; continue
    fi
    runpath=$(readelf -d "$module" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
    case "$runpath" in
        '$ORIGIN'*) echo "$module: RUNPATH $runpath" ;;
        *) echo "$module: RUNPATH is '$runpath', expected \$ORIGIN"; status=1 ;;
    esac
done
exit $status
