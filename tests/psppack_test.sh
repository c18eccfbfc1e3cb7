#!/bin/sh
# psppack_test.sh PSPPACK SOURCE-FOLDER: the packer (tools/psppack.cpp) on a
# small program linked as the handheld's is (psp/psp.ld, ld -q at 0):
#  - DATA.PSP is a relocatable module (type 0xFFA0) whose one segment is the
#    program's bytes unchanged, with the module information's file offset in
#    its physical address, and whose relocations are the loader's own form,
#    keeping HI16, LO16, 26-bit jumps and 32-bit words and leaving out PC-
#    relative ones and those of absolute symbols;
#  - PARAM.SFO has the keys sorted, with the title and disc ID given;
#  - EBOOT.PBP's parts start where the one before ends, absent ones empty;
#  - a program with an instruction the handheld lacks, an icon of the wrong
#    size and a file that isn't a program are refused, and nothing is written.
# Needs the mipsel cross binutils (g++-mipsel-linux-gnu); skipped (77) without them.
set -eu
pack=$1 src=$2
command -v mipsel-linux-gnu-gcc >/dev/null || { echo "psppack_test: no mipsel-linux-gnu-gcc: skipped"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
fail() {
    echo "psppack_test: $*" >&2
    exit 1
}

cat >program.S <<'ASM'
        .set noreorder
        .text
        .globl module_start
module_start:
        lui $2, %hi(value)
        addiu $2, $2, %lo(value)
        jal helper
        nop
        b helper
        nop
        lui $3, %hi(absolute)
        addiu $3, $3, %lo(absolute)
helper:
        jr $ra
        nop
        .data
value:  .word helper
        .word absolute
        .section .rodata.sceModuleInfo, "a"
        .space 52
ASM
flags="-march=mips2 -mabi=eabi -msingle-float -mno-abicalls -fno-pic -G0 -c"
mipsel-linux-gnu-gcc $flags program.S -o program.o
link() { # OBJECT ELF
    mipsel-linux-gnu-ld -q -N -T "$src/psp/psp.ld" --defsym absolute=0x12345678 -o "$2" "$1"
}
link program.o program.elf
python3 - <<'PY'
import struct, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
def png(w, h):
    rows = b''.join(b'\0' + b'\0\0\0' * w for _ in range(h))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))
open('icon.png', 'wb').write(png(144, 80))
open('wide.png', 'wb').write(png(160, 80))
PY
"$pack" --title "omss test" --disc-id TEST00042 program.elf icon.png EBOOT.PBP || fail "the program was refused"

python3 - <<'PY' || fail "EBOOT.PBP is not as it should be"
import struct, sys
pbp = open('EBOOT.PBP', 'rb').read()
icon = open('icon.png', 'rb').read()
elf = open('program.elf', 'rb').read()
problems = []
def check(ok, what):
    if not ok:
        problems.append(what)

# EBOOT.PBP
check(pbp[:8] == b'\0PBP\0\0\1\0', 'the PBP header')
at = struct.unpack('<8I', pbp[8:40])
check(at[0] == 40, 'PARAM.SFO right after the header')
check(at[2:6] == (at[6],) * 4, 'the absent parts (ICON1, PIC0, PIC1, SND0) empty, at DATA.PSP')
check(at[7] == len(pbp), 'DATA.PSAR empty, at the end')
check(pbp[at[1]:at[2]] == icon, 'ICON0.PNG the icon given')
sfo, prx = pbp[at[0]:at[1]], pbp[at[6]:at[7]]

# PARAM.SFO
check(sfo[:8] == b'\0PSF\1\1\0\0', 'the SFO header')
keys_at, data_at, count = struct.unpack('<3I', sfo[8:20])
check(keys_at == 20 + 16 * count and data_at % 4 == 0, 'the SFO tables where they belong')
fields = {}
for i in range(count):
    key, fmt, used, room, value = struct.unpack('<HHIII', sfo[20 + 16 * i:36 + 16 * i])
    name = sfo[keys_at + key:sfo.index(b'\0', keys_at + key)].decode()
    raw = sfo[data_at + value:data_at + value + used]
    check(room % 4 == 0 and used <= room, name + "'s room")
    fields[name] = struct.unpack('<I', raw)[0] if fmt == 0x0404 else raw if fmt == 0x0204 else None
names = list(fields)
check(names == sorted(names), 'the keys sorted')
check(names == ['BOOTABLE', 'CATEGORY', 'DISC_ID', 'DISC_VERSION', 'PARENTAL_LEVEL', 'PSP_SYSTEM_VER',
                'REGION', 'TITLE'], 'the keys a program has: %s' % names)
check(fields.get('TITLE') == b'omss test\0' and fields.get('DISC_ID') == b'TEST00042\0', 'the title and disc ID')
check(fields.get('CATEGORY') == b'MG\0' and fields.get('BOOTABLE') == 1 and fields.get('REGION') == 0x8000,
      'the category, bootable and region')

# DATA.PSP against the program it came from
def sections(f):
    shoff, = struct.unpack('<I', f[32:36])
    shnum, shstrndx = struct.unpack('<HH', f[48:52])
    heads = [struct.unpack('<10I', f[shoff + 40 * i:shoff + 40 * i + 40]) for i in range(shnum)]
    names = heads[shstrndx][4]
    def name(h):
        return f[names + h[0]:f.index(b'\0', names + h[0])].decode()
    return {name(h): h for h in heads}, heads
check(struct.unpack('<H', prx[16:18])[0] == 0xFFA0, 'DATA.PSP of type 0xFFA0')
check(struct.unpack('<H', prx[44:46])[0] == 1, 'one program header')
kind, offset, vaddr, paddr, filesz, memsz = struct.unpack('<6I', prx[52:76])
eph = struct.unpack('<I', elf[28:32])[0]
e_offset, e_vaddr, _, e_filesz = struct.unpack('<4I', elf[eph + 4:eph + 20])
check(kind == 1 and vaddr == 0, 'a loadable segment at 0')
check(prx[offset:offset + filesz] == elf[e_offset:e_offset + e_filesz], "the segment's bytes unchanged")
named, heads = sections(prx)
check(paddr == named['.rodata.sceModuleInfo'][4], 'the module information found from the physical address')
relocations = []
for h in heads:
    if h[1] == 0x700000A0:
        relocations += [struct.unpack('<II', prx[h[4] + k:h[4] + k + 8]) for k in range(0, h[5], 8)]
data = named['.data'][3]
wanted = [(0, 5), (4, 6), (8, 4), (data, 2)]
check(sorted(relocations) == wanted, 'the relocations %s, not %s' % (sorted(relocations), wanted))
for p in problems:
    print('psppack_test:', p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY

# Refusals: a reason, a failure, and no file.
refused() { # WHAT WORDS ARGUMENTS...
    what=$1 words=$2
    shift 2
    rm -f out.pbp
    if "$pack" "$@" out.pbp 2>why.txt; then
        fail "$what was packed"
    fi
    grep -q "$words" why.txt || fail "$what was refused with \"$(cat why.txt)\", not saying \"$words\""
    [ ! -e out.pbp ] || fail "$what left out.pbp behind"
}
printf '        .text\n        .globl module_start\nmodule_start:\n        mul $2, $3, $4\n        .section .rodata.sceModuleInfo, "a"\n        .space 52\n' >mul.S
mipsel-linux-gnu-gcc $(echo "$flags" | sed 's/mips2/mips32r2/') mul.S -o mul.o
link mul.o mul.elf
refused "a program with MIPS32's mul" "lacks" mul.elf icon.png
refused "a 160 x 80 icon" "144 x 80" program.elf wide.png
refused "an icon that isn't a PNG" "not a PNG" program.elf program.S
refused "a file that isn't a program" "not an ELF" icon.png icon.png
refused "a missing program" "couldn't read" missing.elf icon.png
echo "psppack_test: ok"
