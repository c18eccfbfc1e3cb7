#!/bin/sh
# portable_test.sh SOURCE-FOLDER: keeps the program's three units buildable for
# the handheld, where no toolchain can be installed here. Each unit must
#  - compile as strict C++17 (-pedantic -Werror) with g++ and clang++, both as
#    for the desktop and as for the handheld (__PSP__, no SIMD);
#  - include nothing but C++ standard headers, SDL and its own headers (the
#    x86 SIMD headers only where the compiler targets x86);
#  - open files only in modes the handheld's C library takes.
set -eu
src=$1
units="$src/pixelbuffer/pixelbuffer.cpp $src/kvfont/kvfont.cpp $src/effect/frame.cpp $src/effect/effect.cpp"
headers="$src/pixelbuffer/pixelbuffer.h $src/kvfont/kvfont.h $src/effect/effect.h"
flags="-std=c++17 -pedantic -Werror -Wall -Wextra $(pkg-config --cflags sdl) -I$src/pixelbuffer -I$src/kvfont -I$src/effect"
failures=0
fail() {
    echo "portable_test: $*" >&2
    failures=$((failures + 1))
}

for cxx in g++ clang++; do
    command -v "$cxx" >/dev/null || continue
    for target in "" "-D__PSP__ -DOMSS_NO_SIMD"; do
        for unit in $units; do
            # shellcheck disable=SC2086
            $cxx $flags $target -fsyntax-only "$unit" || fail "$unit does not compile with $cxx $target"
        done
    done
done

allowed=" algorithm any array atomic bitset cassert cctype cerrno cfenv cfloat charconv chrono cinttypes climits clocale cmath codecvt complex condition_variable csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception execution filesystem forward_list fstream functional future initializer_list iomanip ios iosfwd iostream istream iterator limits list locale map memory memory_resource mutex new numeric optional ostream queue random ratio regex scoped_allocator set shared_mutex sstream stack stdexcept streambuf string string_view system_error thread tuple type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector SDL.h emmintrin.h immintrin.h "
own=" effect.h kvfont.h pixelbuffer.h "
for file in $units $headers; do
    for h in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$file"); do
        case "$allowed" in *" $h "*) ;; *) fail "$file includes <$h>, which is neither standard C++ nor SDL" ;; esac
    done
    for h in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file"); do
        case "$own" in *" $h "*) ;; *) fail "$file includes \"$h\", which is not one of the units' headers" ;; esac
    done
done

# As the handheld build sees them: its own lines only, and the mode-like strings in them.
for unit in $units; do
    # shellcheck disable=SC2086
    deps=$(g++ $flags -D__PSP__ -DOMSS_NO_SIMD -M "$unit")
    case "$deps" in *mmintrin.h*) fail "$unit takes an x86 SIMD header into the handheld build" ;; esac
    # shellcheck disable=SC2086
    modes=$(g++ $flags -D__PSP__ -DOMSS_NO_SIMD -E "$unit" |
        awk -v f="$src" '/^# [0-9]+ "/ { mine = index($3, f) == 2 } mine && !/^#/' |
        grep -o '"[rwa][bx+]*"' | sort -u || true)
    for m in $modes; do
        case "$m" in
        '"r"' | '"w"' | '"a"' | '"rb"' | '"wb"' | '"ab"' | '"r+"' | '"w+"' | '"a+"' | '"rb+"' | '"r+b"' | '"wb+"' | '"w+b"' | '"ab+"' | '"a+b"') ;;
        *) fail "$unit uses the file mode $m, which the handheld's C library may not take" ;;
        esac
    done
done

[ "$failures" -eq 0 ] || exit 1
echo "portable_test: ok"
