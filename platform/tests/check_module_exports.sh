#!/bin/sh
# Usage: check_module_exports.sh <module.so> <name>... [--allowed <name>...]
# Fails unless the module's own exports are exactly the names given (demangled);
# the names after --allowed may be exported or not.
# Not the module's own: what the headers of the C++ library and of outside
# libraries instantiate in it (shown after their return type, of one word or
# more, such as "unsigned char& std::vector<...>::emplace_back"), and the ODR
# indicators AddressSanitizer adds beside exported data.
module=$1
shift
required=
allowed=
list=required
for name in "$@"; do
    if [ "$name" = "--allowed" ]; then
        list=allowed
    elif [ "$list" = required ]; then
        required="$required$name
"
    else
        allowed="$allowed$name
"
    fi
done
if [ ! -f "$module" ]; then
    echo "$module: missing"
    exit 1
fi
own=$(nm -D --defined-only "$module" | awk '{ print $3 }' | c++filt |
    grep -v -E \
        -e '^([^(<,]* )?((typeinfo( name)?|vtable|VTT|guard variable) for )?(std|__gnu_cxx|__cxxabiv1|boost|xercesc(_[0-9_]+)?)::' \
        -e '^(_init|_fini|_edata|_end|__bss_start)$' \
        -e '^__odr_asan[._]' |
    sort)
expected=$(printf '%s' "$required" | sort)
if [ -n "$allowed" ]; then
    own=$(printf '%s\n' "$own" | grep -v -x -F "$allowed")
fi
# The vtable of an exported class whose virtual members are all inline is
# emitted only where the optimiser leaves a constructor that stores it, so it
# is allowed, not required, beside the class's expected type information.
optional=$(printf '%s' "$required" | sed -n 's/^typeinfo for /vtable for /p')
if [ -n "$optional" ]; then
    own=$(printf '%s\n' "$own" | grep -v -x -F "$optional")
fi
echo "$module exports:" $own
if [ "$own" != "$expected" ]; then
    echo "expected:" $expected
    exit 1
fi
