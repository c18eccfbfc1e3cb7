// psppack: makes the handheld's EBOOT.PBP from the program linked at 0 with
// its relocations kept (psp/psp.ld, ld -q).
//
// Usage: psppack [--title TITLE] [--disc-id ID] PROGRAM.elf ICON0.PNG EBOOT.PBP
//
// The program becomes DATA.PSP, a relocatable module (type 0xFFA0) that the
// system's loader places wherever it finds room: its one loadable segment
// as it is, the module information's file offset in the segment's physical
// address, and each loaded section's relocations in the system's own form
// (sections of type 0x700000A0, each entry the place's offset and its type,
// with both segments 0). Relocations the loader has nothing to do for (PC-
// relative ones, and those of absolute symbols) are left out. PARAM.SFO
// holds the title, the disc ID and the fields every program's has. A program
// holding an instruction the handheld's processor lacks (MIPS32's mul and the
// other SPECIAL2 ones, traps, pref, 64-bit and double-precision ones) is
// refused: that processor skips them, giving wrong results without a word.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Thrown by fail for input that can't be used. main catches it twice: the inner handler puts the
// program's file name in front of the text, the outer one prints it and returns 1.
struct Failure {
    std::string text;
};

[[noreturn]] void fail(const std::string &text)
{
    throw Failure{text};
}

// Reads four bytes, lowest first: 78 56 34 12 gives 0x12345678. The second test catches an offset
// so large that at + 4 wraps round to a small number, which the first test alone would let
// through.
uint32_t get32(const Bytes &b, size_t at)
{
    if (at + 4 > b.size() || at + 4 < at)
        fail("the program is cut short");
    // The top byte is made unsigned before the shift: as a plain int, a byte of 0x80 or more would
    // be shifted into the sign bit.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

uint16_t get16(const Bytes &b, size_t at)
{
    if (at + 2 > b.size() || at + 2 < at)
        fail("the program is cut short");
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Checks no bounds, unlike get32: the caller must already have sized b to hold at + 4 bytes.
void put32(Bytes &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> 8 * i);
}

void put16(Bytes &b, size_t at, uint32_t v)
{
    b[at] = static_cast<uint8_t>(v), b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void append32(Bytes &b, uint32_t v)
{
    b.resize(b.size() + 4);
    put32(b, b.size() - 4, v);
}

// Rounds the size up to a multiple of align and fills with zeros: 84 bytes at align 16 become 96,
// and 96 stay 96. align must not be 0, since it is a divisor.
void pad_to(Bytes &b, size_t align)
{
    b.resize((b.size() + align - 1) / align * align, 0);
}

bool read_file(const char *name, Bytes &out)
{
    std::FILE *f = std::fopen(name, "rb");
    if (!f)
        return false;
    uint8_t chunk[65536];
    size_t n;
    // A count of 0 means either the end or an error, so ferror decides after the loop which one it
    // was.
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        out.insert(out.end(), chunk, chunk + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool write_file(const char *name, const Bytes &data)
{
    std::FILE *f = std::fopen(name, "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose comes first in the expression so that the file is closed after a short write too. Its
    // result counts because buffered bytes may reach the disk, and fail, only then.
    return std::fclose(f) == 0 && ok;
}

// ---- ELF

constexpr uint32_t SHT_SYMTAB = 2, SHT_REL = 9, SHT_NOBITS = 8, SHT_PSP_REL = 0x700000A0;
constexpr uint32_t SHF_ALLOC = 2, SHF_EXECINSTR = 4;
constexpr uint32_t PT_LOAD = 1;
constexpr uint16_t SHN_UNDEF = 0, SHN_ABS = 0xFFF1;
constexpr uint16_t ET_EXEC = 2, ET_PSP_PRX = 0xFFA0, EM_MIPS = 8;
constexpr uint32_t R_MIPS_NONE = 0, R_MIPS_32 = 2, R_MIPS_26 = 4, R_MIPS_HI16 = 5, R_MIPS_LO16 = 6,
                   R_MIPS_PC16 = 10, R_MIPS_JALR = 37;

// One section header, with its numbers in the order the file stores them. name is only a
// convenience for lookups and messages; what is written out is name_at, an offset into the table
// of names, which make_prx sets anew for its own table.
struct Section {
    std::string name;
    uint32_t name_at, type, flags, addr, offset, size, link, info, align, entsize;
};

struct Elf {
    Bytes file;
    uint32_t phoff, shoff;
    uint16_t phnum, shnum, shstrndx;
    std::vector<Section> sections;
};

// Checks the headers and reads every section header, so that later steps can use offset and size
// of a section with file bytes without checking them again. Names are resolved in a second pass,
// since the section holding them can stand anywhere in the table.
Elf parse(Bytes file)
{
    Elf e;
    e.file = std::move(file);
    const Bytes &f = e.file;
    // 52 bytes is the whole ELF32 header; the size is tested first so that the bytes compared here
    // and just below exist.
    if (f.size() < 52 || std::memcmp(f.data(), "\x7f" "ELF", 4) != 0)
        fail("it is not an ELF file");
    if (f[4] != 1 || f[5] != 1)
        fail("it is not a 32-bit little-endian ELF file");
    if (get16(f, 16) != ET_EXEC || get16(f, 18) != EM_MIPS)
        fail("it is not a linked MIPS program");
    e.phoff = get32(f, 28), e.shoff = get32(f, 32);
    e.phnum = get16(f, 44), e.shnum = get16(f, 48), e.shstrndx = get16(f, 50);
    // The loops over both tables step by a fixed 32 and 40 bytes, so other entry sizes are
    // refused. The last test also refuses a file with no sections, which keeps the lookup of the
    // names section in range.
    if (get16(f, 42) != 32 || get16(f, 46) != 40 || e.shstrndx >= e.shnum)
        fail("its headers are not ELF32's");
    for (uint16_t i = 0; i < e.shnum; ++i) {
        const size_t at = e.shoff + 40u * i;
        Section s;
        s.name_at = get32(f, at);
        s.type = get32(f, at + 4), s.flags = get32(f, at + 8), s.addr = get32(f, at + 12);
        s.offset = get32(f, at + 16), s.size = get32(f, at + 20), s.link = get32(f, at + 24);
        s.info = get32(f, at + 28), s.align = get32(f, at + 32), s.entsize = get32(f, at + 36);
        // Written as a subtraction because offset + size could wrap in 32 bits. A NOBITS section
        // takes up memory but no file bytes, so its size says nothing about the file.
        if (s.type != SHT_NOBITS && (s.offset > f.size() || s.size > f.size() - s.offset))
            fail("a section reaches past the file's end");
        e.sections.push_back(s);
    }
    const Section &names = e.sections[e.shstrndx];
    for (Section &s : e.sections) {
        if (s.name_at >= names.size)
            fail("a section's name is outside the names");
        const char *p = reinterpret_cast<const char *>(f.data() + names.offset + s.name_at);
        // The length is limited to what is left of the table, so a last name without its closing
        // zero can't run on past it.
        s.name.assign(p, strnlen(p, names.size - s.name_at));
    }
    return e;
}

// The instructions the handheld's processor lacks, by encoding; 0 for none.
const char *missing_instruction(uint32_t w)
{
    // Splits the word into its fields. For example 0x70851002 (mul $2,$4,$5) has op 0x1C, rs 4, rt
    // 5 and fn 2, and is refused by its op alone.
    const uint32_t op = w >> 26, rs = w >> 21 & 31, rt = w >> 16 & 31, sa = w >> 6 & 31, fn = w & 63;
    switch (op) {
    case 0x00: // SPECIAL; 0x16, 0x17 (clz, clo), 0x1C-0x1F (madd...), 0x2C, 0x2D (max, min) are its own
        if (fn >= 0x30 && fn <= 0x36 && fn != 0x35)
            return "a trap";
        if (fn == 0x01)
            return "a conditional move on a floating-point flag (movf, movt)";
        if (fn == 0x14 || (fn >= 0x38 && fn != 0x3A && fn != 0x3B && fn != 0x3E && fn != 0x3F) || fn == 0x3C)
            return "a 64-bit shift";
        return nullptr;
    case 0x01: // REGIMM
        return rt >= 0x08 && rt <= 0x0E && rt != 0x0D ? "a trap" : nullptr;
    case 0x11: // COP1
        // For COP1, rs gives the operand format or the kind of move: 0x11 is double and 0x15 is
        // 64-bit integer, while 0x01 and 0x05 move 64 bits to and from the general registers.
        if (rs == 0x01 || rs == 0x05 || rs == 0x11 || rs == 0x15)
            return "a double-precision or 64-bit floating-point instruction";
        if (rs == 0x10 && (fn == 0x21 || fn == 0x25))
            return "a conversion to double precision";
        return nullptr;
    case 0x1C: return "a MIPS32 SPECIAL2 instruction (mul, madd, clz...)";
    case 0x13: return "an indexed floating-point load or store (COP1X)";
    case 0x1D: return "a jump into MIPS16 code (jalx)";
    case 0x1F: // SPECIAL3: ext, ins and the byte and bit swaps are its own
        if (fn == 0x00 || fn == 0x04)
            return nullptr;
        // Under fn 0x20 it is sa that selects the operation, so each permitted one is listed.
        if (fn == 0x20 && (sa == 0x02 || sa == 0x03 || sa == 0x10 || sa == 0x14 || sa == 0x18))
            return nullptr;
        return "a MIPS32r2 SPECIAL3 instruction it lacks";
    case 0x18: case 0x19: case 0x1A: case 0x1B: case 0x27: case 0x2C: case 0x2D: case 0x34: case 0x37: case 0x3C:
    case 0x3F:
        return "a 64-bit instruction";
    case 0x33: return "pref";
    case 0x35: case 0x3D: return "a double-precision load or store";
    // This is a list of what is refused: an encoding that no case names passes.
    default: return nullptr;
    }
}

// Goes through each executable section word by word and stops at the first hit. It can't tell code
// from data, so a constant placed among the instructions is judged as if it were one.
void check_instructions(const Elf &e)
{
    for (const Section &s : e.sections) {
        if (!(s.flags & SHF_EXECINSTR) || s.type == SHT_NOBITS)
            continue;
        for (uint32_t at = 0; at + 4 <= s.size; at += 4) {
            const uint32_t w = get32(e.file, s.offset + at);
            if (const char *what = missing_instruction(w)) {
                char text[200];
                // The address shown is the linked one, as a disassembly of the program gives it. A
                // very long section name is cut to fit the buffer.
                std::snprintf(text, sizeof text,
                              "%s at 0x%08x in %s (0x%08x), which the handheld's processor lacks", what,
                              s.addr + at, s.name.c_str(), w);
                fail(text);
            }
        }
    }
}

// Builds the new file from the front: room for the headers, the segment, the relocations, the
// names, then the section headers. The two headers at the start are filled in last, when the
// offsets they hold are known.
Bytes make_prx(const Elf &e)
{
    const Bytes &f = e.file;
    // SIZE_MAX stands for "none found yet", which lets the loop notice a second loadable segment.
    size_t load = SIZE_MAX;
    for (uint16_t i = 0; i < e.phnum; ++i) {
        const size_t at = e.phoff + 32u * i;
        if (get32(f, at) != PT_LOAD)
            continue;
        if (load != SIZE_MAX)
            fail("it has more than one loadable segment");
        load = at;
    }
    if (load == SIZE_MAX)
        fail("it has no loadable segment");
    const uint32_t p_offset = get32(f, load + 4), p_vaddr = get32(f, load + 8), p_filesz = get32(f, load + 16);
    const uint32_t p_memsz = get32(f, load + 20), p_flags = get32(f, load + 24), p_align = get32(f, load + 28);
    // With the segment at 0, an address is also a distance from the segment's start. The file
    // offsets computed below and the relocation places rely on that.
    if (p_vaddr != 0)
        fail("its segment is not linked at 0");
    if (p_offset > f.size() || p_filesz > f.size() - p_offset || p_memsz < p_filesz)
        fail("its segment reaches past the file's end");

    const Section *info = nullptr;
    for (const Section &s : e.sections)
        if (s.name == ".rodata.sceModuleInfo")
            info = &s;
    // The end is held against p_filesz, not p_memsz: the information must be among the bytes
    // stored in the file, not in the zero-filled tail.
    if (!info || info->size != 52 || info->addr + 52 > p_filesz)
        fail("it has no module information of 52 bytes in its segment (.rodata.sceModuleInfo)");

    // The new file: headers, the segment aligned as it asks, the relocations, the names, the section headers.
    const uint32_t align = p_align > 16 ? p_align : 16;
    // 52 bytes for the ELF header and 32 for the one program header. Padded to the smallest
    // alignment, 16, these 84 bytes put the segment at 96.
    Bytes out(52 + 32, 0);
    pad_to(out, align);
    const uint32_t data_at = static_cast<uint32_t>(out.size());
    out.insert(out.end(), f.begin() + p_offset, f.begin() + p_offset + p_filesz);

    // Entry 0 is the empty section ELF requires. It also means no kept section has the number 0,
    // so index_of can use 0 for "not kept".
    std::vector<Section> kept = {Section{}};
    // The table starts with a zero byte, so offset 0 is the empty name that section 0 uses.
    Bytes names(1, 0);
    auto name = [&names](const std::string &n) {
        const uint32_t at = static_cast<uint32_t>(names.size());
        names.insert(names.end(), n.begin(), n.end());
        names.push_back(0);
        return at;
    };
    // Maps a section's old number to its new one. If 1 and 3 are kept and 2 is empty, it holds 0,
    // 1, 0, 2.
    std::vector<size_t> index_of(e.sections.size(), 0);
    for (size_t i = 0; i < e.sections.size(); ++i) {
        const Section &s = e.sections[i];
        if (!(s.flags & SHF_ALLOC) || s.size == 0)
            continue;
        // A NOBITS section may lie past the stored bytes, but it too must end within the segment's
        // memory.
        if ((s.type != SHT_NOBITS && s.addr + s.size > p_filesz) || s.addr + s.size > p_memsz)
            fail("section " + s.name + " is outside the segment");
        Section n = s;
        n.name_at = name(s.name);
        n.offset = data_at + s.addr;
        index_of[i] = kept.size();
        kept.push_back(n);
    }
    size_t relocations = 0;
    const size_t loaded = kept.size();
    // A second pass, because a relocation section refers to its target by number and the new
    // numbers are complete only once all loaded sections are kept.
    for (const Section &r : e.sections) {
        if (r.type != SHT_REL || r.info >= e.sections.size() || !(e.sections[r.info].flags & SHF_ALLOC))
            continue;
        if (!index_of[r.info])
            continue; // an empty section
        if (r.link >= e.sections.size() || e.sections[r.link].type != SHT_SYMTAB)
            fail("relocations of " + e.sections[r.info].name + " have no symbol table");
        const Section &symbols = e.sections[r.link];
        pad_to(out, 4);
        Section n{};
        n.name_at = name(".rel" + e.sections[r.info].name);
        n.type = SHT_PSP_REL;
        n.offset = static_cast<uint32_t>(out.size());
        n.info = static_cast<uint32_t>(index_of[r.info]);
        n.align = 4, n.entsize = 8;
        for (uint32_t at = 0; at + 8 <= r.size; at += 8) {
            const uint32_t place = get32(f, r.offset + at), word = get32(f, r.offset + at + 4);
            // The low byte is the type and the upper 24 bits the symbol's number: 0x00000505 is
            // type 5 (HI16) against symbol 5.
            const uint32_t type = word & 0xFF, symbol = word >> 8;
            // PC-relative distances don't change when the whole segment moves, and JALR only marks
            // a call as a hint to the linker, with no address to adjust.
            if (type == R_MIPS_NONE || type == R_MIPS_PC16 || type == R_MIPS_JALR)
                continue;
            // Any other type stops the run: leaving it out would keep an address that is wrong
            // once the program is moved.
            if (type != R_MIPS_32 && type != R_MIPS_26 && type != R_MIPS_HI16 && type != R_MIPS_LO16) {
                char text[160];
                std::snprintf(text, sizeof text, "relocation type %u at 0x%08x can't be moved by the loader",
                              type, place);
                fail(text);
            }
            // Symbol 0 means no symbol at all; such an entry is kept, as its value still counts
            // from the segment's base.
            if (symbol) {
                // An entry takes 16 bytes. The number has at most 24 bits, so the product can't
                // overflow 32.
                if ((symbol + 1) * 16 > symbols.size)
                    fail("a relocation's symbol is outside the symbol table");
                const uint16_t shndx = get16(f, symbols.offset + symbol * 16 + 14);
                if (shndx == SHN_ABS || shndx == SHN_UNDEF)
                    continue; // where it points stays where it is
            }
            if (place >= p_memsz)
                fail("a relocation is outside the segment");
            append32(out, place - p_vaddr);
            // Writing the type alone clears the upper 24 bits, where the old entry had its symbol
            // number.
            append32(out, type); // the place and its target both in segment 0
            ++relocations;
        }
        // Taken from what was appended, not from r.size, because skipped entries make the new
        // section shorter.
        n.size = static_cast<uint32_t>(out.size() - n.offset);
        kept.push_back(n);
    }
    (void)loaded;
    Section strings{};
    // This must come before names.size() is read below, so that the table's stated size includes
    // its own name.
    strings.name_at = name(".shstrtab");
    strings.type = 3;
    strings.offset = static_cast<uint32_t>(out.size());
    strings.size = static_cast<uint32_t>(names.size());
    strings.align = 1;
    out.insert(out.end(), names.begin(), names.end());
    kept.push_back(strings);
    pad_to(out, 4);
    const uint32_t shoff = static_cast<uint32_t>(out.size());
    for (const Section &s : kept) {
        const size_t at = out.size();
        // The 40 bytes are laid out in the order in which parse reads them.
        out.resize(at + 40, 0);
        put32(out, at, s.name_at), put32(out, at + 4, s.type), put32(out, at + 8, s.flags);
        put32(out, at + 12, s.addr), put32(out, at + 16, s.offset), put32(out, at + 20, s.size);
        put32(out, at + 24, s.link), put32(out, at + 28, s.info), put32(out, at + 32, s.align);
        put32(out, at + 36, s.entsize);
    }

    // Starts from the program's own header, which keeps the entry point, the processor flags and
    // the entry sizes; the lines below replace only what differs. The entry point stays right
    // because it was linked from 0.
    std::memcpy(out.data(), f.data(), 52);
    put16(out, 16, ET_PSP_PRX);
    put32(out, 28, 52); // the program header right after
    put32(out, 32, shoff);
    put16(out, 44, 1);
    put16(out, 48, static_cast<uint32_t>(kept.size()));
    // The names were added last, so their number is one less than the count: 7 sections give 6.
    put16(out, 50, static_cast<uint32_t>(kept.size() - 1));
    // The program header starts at 52, so its file offset lies at 56, its virtual address at 60
    // and its physical address at 64.
    put32(out, 52, PT_LOAD), put32(out, 56, data_at), put32(out, 60, 0);
    put32(out, 64, data_at + info->addr); // where the loader finds the module information
    put32(out, 68, p_filesz), put32(out, 72, p_memsz), put32(out, 76, p_flags), put32(out, 80, align);
    // Without relocations the loader would have nothing to adjust, and the program would be right
    // only at address 0.
    if (!relocations)
        fail("it has no relocations: link it with -q (--emit-relocs)");
    return out;
}

// ---- PARAM.SFO

struct Field {
    const char *key;
    bool is_int;
    uint32_t number;
    std::string text;
    uint32_t room; // bytes kept for the text, a multiple of 4
};

// Lays out a 20-byte header, a 16-byte entry for each field, the keys, then the values. With these
// eight fields the keys start at 148; their 82 bytes are padded to 84, so the values start at 232.
// The values take 176 bytes, which makes 408 in all.
Bytes make_sfo(const std::string &title, const std::string &disc_id)
{
    // One byte less than the room the field gets below, which leaves space for the closing zero;
    // the same goes for the disc ID.
    if (title.size() >= 128)
        fail("the title is longer than 127 bytes");
    if (disc_id.size() >= 16)
        fail("the disc ID is longer than 15 bytes");
    // Sorted by key, as the system looks them up.
    const std::vector<Field> fields = {
        {"BOOTABLE", true, 1, "", 4},        {"CATEGORY", false, 0, "MG", 4},
        {"DISC_ID", false, 0, disc_id, 16},  {"DISC_VERSION", false, 0, "1.00", 8},
        {"PARENTAL_LEVEL", true, 1, "", 4},  {"PSP_SYSTEM_VER", false, 0, "1.00", 8},
        {"REGION", true, 0x8000, "", 4},     {"TITLE", false, 0, title, 128},
    };
    const uint32_t count = static_cast<uint32_t>(fields.size());
    Bytes keys;
    for (const Field &k : fields)
        keys.insert(keys.end(), k.key, k.key + std::strlen(k.key) + 1);
    pad_to(keys, 4);
    const uint32_t keys_at = 20 + 16 * count, data_at = keys_at + static_cast<uint32_t>(keys.size());
    Bytes out(data_at, 0);
    // The length is given outright because the mark begins with a zero byte, at which a string
    // function would stop.
    std::memcpy(out.data(), "\0PSF", 4);
    put32(out, 4, 0x101), put32(out, 8, keys_at), put32(out, 12, data_at), put32(out, 16, count);
    std::memcpy(out.data() + keys_at, keys.data(), keys.size());
    uint32_t key_at = 0, value_at = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Field &k = fields[i];
        const size_t at = 20 + 16 * i;
        // Key offsets count from the start of the keys, and value offsets from the start of the
        // values, not from the start of the file.
        put16(out, at, key_at);
        put16(out, at + 2, k.is_int ? 0x0404 : 0x0204);
        // The length in use comes first, with the closing zero counted, then the room reserved:
        // "MG" gives 3 and 4, "1.00" gives 5 and 8.
        put32(out, at + 4, k.is_int ? 4 : static_cast<uint32_t>(k.text.size() + 1));
        put32(out, at + 8, k.room);
        put32(out, at + 12, value_at);
        // Starting from zeros both ends the text and fills the rest of its room.
        Bytes value(k.room, 0);
        if (k.is_int)
            put32(value, 0, k.number);
        else
            std::memcpy(value.data(), k.text.data(), k.text.size());
        out.insert(out.end(), value.begin(), value.end());
        key_at += static_cast<uint32_t>(std::strlen(k.key) + 1);
        value_at += k.room;
    }
    return out;
}

// ---- EBOOT.PBP: PARAM.SFO, ICON0.PNG, ICON1.PMF, PIC0.PNG, PIC1.PNG,
// SND0.AT3, DATA.PSP, DATA.PSAR, each starting where the one before ends

Bytes make_pbp(const Bytes &sfo, const Bytes &icon, const Bytes &prx)
{
    const Bytes none;
    const Bytes *parts[8] = {&sfo, &icon, &none, &none, &none, &none, &prx, &none};
    // Four bytes of mark, four of version and eight offsets of four bytes each.
    Bytes out(40, 0);
    std::memcpy(out.data(), "\0PBP", 4);
    put32(out, 4, 0x00010000);
    for (int i = 0; i < 8; ++i) {
        // An empty part still gets an offset, equal to that of the part after it. With 408 bytes
        // of PARAM.SFO the icon starts at 448; if the icon has 5000 bytes, the four empty parts
        // and DATA.PSP all have 5448.
        put32(out, 8 + 4 * i, static_cast<uint32_t>(out.size()));
        out.insert(out.end(), parts[i]->begin(), parts[i]->end());
    }
    return out;
}

int usage()
{
    std::fprintf(stderr, "usage: psppack [--title TITLE] [--disc-id ID] PROGRAM.elf ICON0.PNG EBOOT.PBP\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    std::string title = "omss", disc_id = "OMSS00001";
    std::vector<const char *> names;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option given last, without its value, fails this test and falls to the next branch,
        // which shows the usage because it starts with a dash. For the same reason a file name
        // can't start with one.
        if ((a == "--title" || a == "--disc-id") && i + 1 < argc)
            (a == "--title" ? title : disc_id) = argv[++i];
        else if (!a.empty() && a[0] == '-')
            return usage();
        else
            names.push_back(argv[i]);
    }
    if (names.size() != 3)
        return usage();
    Bytes program, icon;
    if (!read_file(names[0], program)) {
        std::fprintf(stderr, "psppack: couldn't read %s: %s\n", names[0], std::strerror(errno));
        return 1;
    }
    if (!read_file(names[1], icon)) {
        std::fprintf(stderr, "psppack: couldn't read %s: %s\n", names[1], std::strerror(errno));
        return 1;
    }
    try {
        // 24 bytes cover the signature, the first chunk's length and type, and the width and
        // height read below.
        if (icon.size() < 24 || std::memcmp(icon.data(), "\x89PNG\r\n\x1a\n", 8) != 0 ||
            std::memcmp(icon.data() + 12, "IHDR", 4) != 0)
            fail(std::string(names[1]) + " is not a PNG image");
        // PNG stores numbers highest byte first, the reverse of get32: a width of 144 is 00 00 00
        // 90.
        const uint32_t w = static_cast<uint32_t>(icon[16] << 24 | icon[17] << 16 | icon[18] << 8 | icon[19]);
        const uint32_t h = static_cast<uint32_t>(icon[20] << 24 | icon[21] << 16 | icon[22] << 8 | icon[23]);
        if (w != 144 || h != 80)
            fail(std::string(names[1]) + " is " + std::to_string(w) + " x " + std::to_string(h) +
                 ", not the 144 x 80 the system shows");
        Bytes prx;
        try {
            const Elf elf = parse(std::move(program));
            check_instructions(elf);
            prx = make_prx(elf);
        } catch (const Failure &f) {
            // Thrown from inside a handler, this leaves the inner try and is caught by the outer
            // one.
            fail(std::string(names[0]) + ": " + f.text);
        }
        const Bytes pbp = make_pbp(make_sfo(title, disc_id), icon, prx);
        if (!write_file(names[2], pbp)) {
            std::fprintf(stderr, "psppack: couldn't write %s: %s\n", names[2], std::strerror(errno));
            // Removes what may be a partial file, and only after the message, since remove can
            // change errno.
            std::remove(names[2]);
            return 1;
        }
    } catch (const Failure &f) {
        std::fprintf(stderr, "psppack: %s\n", f.text.c_str());
        return 1;
    }
    return 0;
}
