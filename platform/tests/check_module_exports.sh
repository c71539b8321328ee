#!/bin/sh
# Usage: check_module_exports.sh <module.so> <name>...
# Fails unless the module's own exports are exactly the names given (demangled).
# Not the module's own: what the headers of the C++ library and of outside
# libraries instantiate in it.
module=$1
shift
if [ ! -f "$module" ]; then
    echo "$module: missing"
    exit 1
fi
own=$(nm -D --defined-only "$module" | awk '{ print $3 }' | c++filt |
    grep -v -E \
        -e '^([^ (]+ )?((typeinfo( name)?|vtable|VTT|guard variable) for )?(std|__gnu_cxx|__cxxabiv1|boost|xercesc(_[0-9_]+)?)::' \
        -e '^(_init|_fini|_edata|_end|__bss_start)$' |
    sort)
expected=$(printf '%s\n' "$@" | sort)
echo "$module exports:" $own
if [ "$own" != "$expected" ]; then
    echo "expected:" $expected
    exit 1
fi
