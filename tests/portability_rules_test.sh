#!/bin/sh
# portability_rules_test.sh SOURCE-FOLDER HANDHELD-FILES... [--x86 X86-FILES...]: keeps
# the program's three units buildable for the handheld, where no toolchain can
# be installed here. HANDHELD-FILES are the units' sources a handheld build
# compiles (the effect's portable list), X86-FILES the frame step's x86 forms.
# Each file must
#  - compile as strict C++17 (-pedantic -Werror) with g++ and clang++, as for
#    the desktop and, for the handheld's files, as for the handheld (__PSP__);
#  - include nothing but C++ standard headers, SDL and the units' own headers
#    (the x86 SIMD headers only in the x86 forms);
#  - open files only in modes the handheld's C library takes.
# The handheld's clock call (its power service, in SDL_main) must be in its
# build and in no other, and the handheld's system-call stubs (psp/imports.S)
# must provide it.
set -eu
src=$1
shift
units= x86=
while [ $# -gt 0 ]; do
    case $1 in
    --x86) shift; x86="$*"; break ;;
    *) units="$units $1" ;;
    esac
    shift
done
headers="$src/pixelbuffer/pixelbuffer.h $src/kvfont/kvfont.h $src/effect/effect.h $(echo "$src"/effect/internal/*.h)"
flags="-std=c++17 -pedantic -Werror -Wall -Wextra $(pkg-config --cflags sdl) -I$src/pixelbuffer -I$src/kvfont -I$src/effect
    -I$src/effect/internal"
failures=0
fail() {
    echo "portability_rules_test: $*" >&2
    failures=$((failures + 1))
}

for cxx in g++ clang++; do
    command -v "$cxx" >/dev/null || continue
    for unit in $units $x86; do
        # shellcheck disable=SC2086
        $cxx $flags -fsyntax-only "$unit" || fail "$unit does not compile with $cxx"
    done
    for unit in $units; do
        # shellcheck disable=SC2086
        $cxx $flags -D__PSP__ -fsyntax-only "$unit" || fail "$unit does not compile with $cxx as for the handheld"
    done
done

allowed=" algorithm any array atomic bitset cassert cctype cerrno cfenv cfloat charconv chrono cinttypes climits clocale cmath codecvt complex condition_variable csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception execution filesystem forward_list fstream functional future initializer_list iomanip ios iosfwd iostream istream iterator limits list locale map memory memory_resource mutex new numeric optional ostream queue random ratio regex scoped_allocator set shared_mutex sstream stack stdexcept streambuf string string_view system_error thread tuple type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector SDL.h "
own=" effect.h files.h cells.h copies.h forms.h mapping.h palette.h pixels.h kvfont.h pixelbuffer.h "
for file in $units $headers $x86; do
    for h in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$file"); do
        case "$allowed" in *" $h "*) continue ;; esac
        case " $x86 :$h" in *" $file "*:emmintrin.h | *" $file "*:immintrin.h) continue ;; esac
        fail "$file includes <$h>, which is neither standard C++ nor SDL"
    done
    for h in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file"); do
        case "$own" in *" $h "*) ;; *) fail "$file includes \"$h\", which is not one of the units' headers" ;; esac
    done
done

# As the handheld build sees them: its own lines only, and the mode-like strings in them.
for unit in $units; do
    # shellcheck disable=SC2086
    deps=$(g++ $flags -D__PSP__ -M "$unit")
    case "$deps" in *mmintrin.h*) fail "$unit takes an x86 SIMD header into the handheld build" ;; esac
    # shellcheck disable=SC2086
    modes=$(g++ $flags -D__PSP__ -E "$unit" |
        awk -v f="$src" '/^# [0-9]+ "/ { mine = index($3, f) == 2 } mine && !/^#/' |
        grep -o '"[rwa][bx+]*"' | sort -u || true)
    for m in $modes; do
        case "$m" in
        '"r"' | '"w"' | '"a"' | '"rb"' | '"wb"' | '"ab"' | '"r+"' | '"w+"' | '"a+"' | '"rb+"' | '"r+b"' | '"wb+"' | '"w+b"' | '"ab+"' | '"a+b"') ;;
        *) fail "$unit uses the file mode $m, which the handheld's C library may not take" ;;
        esac
    done
done

# The power service's clock call: compiled for the handheld, seen by no other build.
clock=scePowerSetClockFrequency
for unit in $units $x86; do
    # shellcheck disable=SC2086
    if g++ $flags -E "$unit" | grep -q "$clock"; then
        fail "$unit calls $clock outside the handheld's build"
    fi
done
# shellcheck disable=SC2086
g++ $flags -D__PSP__ -E "$src/effect/effect.cpp" | grep -q "$clock(" ||
    fail "the handheld's build of effect/effect.cpp does not raise the clock ($clock)"
grep -q "^[[:space:]]*function 0x[0-9A-F]*, $clock\$" "$src/psp/imports.S" ||
    fail "psp/imports.S has no stub for the power service's $clock"

[ "$failures" -eq 0 ] || exit 1
echo "portability_rules_test: ok"
