// qemu_count: a plugin for qemu's user-mode emulators that counts the guest's
// executed instructions and simulates its data cache: 16 KB, 2-way set
// associative, 64-byte lines, every load and store allocating, written back
// when a written line leaves (the handheld's D1). Which line of a set leaves
// is the least recently used one unless the plugin is given replace=fifo (the
// older one in), or replace=random (either, from a fixed seed, so that counts
// repeat). For MIPS guests it also counts what a short in-order pipeline
// waits for: loads whose register the next instruction, or the one after it,
// reads, and branches. At exit it prints one line to stderr:
//   qemu_count: I instructions L loads S stores M misses W writebacks N1 use1 N2 use2 B branches
// and the same line, as "qemu_count mark:", whenever the guest makes a system
// call whose first two arguments are MARK_A and MARK_B (bench/frame_count's
// marks around each frame step), so that a run can be cut into its steps.
// Use: qemu-mipsel -plugin ./libqemu_count.so[,replace=fifo|random] PROGRAM ...
// bench/mips-instructions runs it and takes differences of two runs or of
// marks; bench/cycle-model turns the figures into time.
//
// qemu's plugin interface is a C ABI of stable calls (plugin version 1); the
// few that are used are declared here, as qemu's documentation gives them.
#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" {

using qemu_plugin_id_t = uint64_t;
using qemu_plugin_meminfo_t = uint32_t;
struct qemu_info_t;
struct qemu_plugin_tb;
struct qemu_plugin_insn;

enum qemu_plugin_cb_flags { QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_CB_R_REGS, QEMU_PLUGIN_CB_RW_REGS };
enum qemu_plugin_mem_rw { QEMU_PLUGIN_MEM_R = 1, QEMU_PLUGIN_MEM_W, QEMU_PLUGIN_MEM_RW };
enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };

using qemu_plugin_vcpu_tb_trans_cb_t = void (*)(qemu_plugin_id_t, qemu_plugin_tb *);
using qemu_plugin_vcpu_mem_cb_t = void (*)(unsigned int vcpu, qemu_plugin_meminfo_t info, uint64_t vaddr, void *udata);
using qemu_plugin_udata_cb_t = void (*)(qemu_plugin_id_t, void *udata);
using qemu_plugin_vcpu_syscall_cb_t = void (*)(qemu_plugin_id_t, unsigned int vcpu, int64_t num, uint64_t a1,
                                               uint64_t a2, uint64_t a3, uint64_t a4, uint64_t a5, uint64_t a6,
                                               uint64_t a7, uint64_t a8);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_tb_exec_inline(qemu_plugin_tb *tb, qemu_plugin_op op, void *ptr, uint64_t imm);
size_t qemu_plugin_tb_n_insns(const qemu_plugin_tb *tb);
qemu_plugin_insn *qemu_plugin_tb_get_insn(const qemu_plugin_tb *tb, size_t index);
const void *qemu_plugin_insn_data(const qemu_plugin_insn *insn);
size_t qemu_plugin_insn_size(const qemu_plugin_insn *insn);
void qemu_plugin_register_vcpu_mem_cb(qemu_plugin_insn *insn, qemu_plugin_vcpu_mem_cb_t cb, qemu_plugin_cb_flags flags,
                                      qemu_plugin_mem_rw rw, void *udata);
unsigned int qemu_plugin_mem_size_shift(qemu_plugin_meminfo_t info);
bool qemu_plugin_mem_is_store(qemu_plugin_meminfo_t info);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void *udata);
void qemu_plugin_register_vcpu_syscall_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_syscall_cb_t cb);

__attribute__((visibility("default"))) extern const int qemu_plugin_version;
__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc,
                                                               char **argv);
}

const int qemu_plugin_version = 1;

namespace {

constexpr unsigned LINE_BITS = 6;  // 64-byte lines
constexpr unsigned SETS = 128;     // 16 KB / 64 B / 2 ways
constexpr uint64_t EMPTY = ~uint64_t{0};
// The guest's mark (bench/frame_count.cpp says the same): "omss", "mark".
constexpr uint64_t MARK_A = 0x6f6d7373, MARK_B = 0x6d61726b;

enum class Replace { lru, fifo, random };
Replace replace = Replace::lru;

// The cache: per set two lines, way 0 the more recently used (lru) or the
// later in (fifo, random), each with whether it was written since it came in.
struct Way {
    uint64_t line;
    bool dirty;
};
Way ways[SETS][2];
uint64_t instructions, loads, stores, misses, writebacks;
uint64_t use_next, use_second, branches; // MIPS: loads used one or two instructions on; branches and jumps
uint32_t seed = 1;                       // replace=random's, a fixed start

void touch(uint64_t line, bool store)
{
    Way *set = ways[line % SETS];
    Way *hit = set[0].line == line ? &set[0] : set[1].line == line ? &set[1] : nullptr;
    if (!hit) {
        ++misses;
        int out = 1; // the older line goes
        if (replace == Replace::random) {
            seed = seed * 1664525u + 1013904223u;
            out = set[1].line == EMPTY ? 1 : static_cast<int>(seed >> 31);
        }
        writebacks += set[out].dirty;
        set[out] = set[0]; // the newcomer becomes way 0
        set[0] = {line, false};
        hit = &set[0];
    } else if (hit == &set[1] && replace == Replace::lru) {
        const Way w = set[1];
        set[1] = set[0];
        set[0] = w;
        hit = &set[0];
    }
    hit->dirty |= store;
}

void access(unsigned, qemu_plugin_meminfo_t info, uint64_t vaddr, void *)
{
    const uint64_t size = uint64_t{1} << qemu_plugin_mem_size_shift(info);
    const bool store = qemu_plugin_mem_is_store(info);
    ++(store ? stores : loads);
    const uint64_t first = vaddr >> LINE_BITS, last = (vaddr + size - 1) >> LINE_BITS;
    for (uint64_t line = first; line <= last; ++line)
        touch(line, store);
}

// ---- MIPS32 encodings, as far as the pipeline's waits need them

inline unsigned op(uint32_t w) { return w >> 26; }
inline unsigned rs(uint32_t w) { return w >> 21 & 31; }
inline unsigned rt(uint32_t w) { return w >> 16 & 31; }
inline unsigned funct(uint32_t w) { return w & 63; }

// The general register a load writes, or 0.
unsigned loaded(uint32_t w)
{
    const unsigned o = op(w);
    return (o >= 0x20 && o <= 0x26) || o == 0x30 ? rt(w) : 0;
}

bool lwl_or_lwr(uint32_t w)
{
    return op(w) == 0x22 || op(w) == 0x26;
}

// Whether the instruction reads general register r (not 0).
bool reads(uint32_t w, unsigned r)
{
    if (r == 0)
        return false;
    const bool s = rs(w) == r, t = rt(w) == r;
    switch (op(w)) {
    case 0x00: // SPECIAL
        switch (funct(w)) {
        case 0x00: case 0x02: case 0x03: return t;  // sll, srl/rotr, sra
        case 0x08: case 0x09: return s;             // jr, jalr
        case 0x10: case 0x12: return false;         // mfhi, mflo
        default: return s || t;
        }
    case 0x01: case 0x06: case 0x07: case 0x16: case 0x17: return s; // REGIMM branches, blez, bgtz (likely)
    case 0x02: case 0x03: case 0x0F: return false;                     // j, jal, lui
    case 0x04: case 0x05: case 0x14: case 0x15: return s || t;         // beq, bne (likely)
    case 0x10: case 0x11: case 0x12: return rs(w) == 4 && t;           // mtc0/1/2
    case 0x1C: return s || t;                                          // SPECIAL2: mul, madd, clz
    case 0x1F:                                                         // SPECIAL3
        switch (funct(w)) {
        case 0x00: return s;      // ext
        case 0x04: return s || t; // ins
        case 0x20: return t;      // wsbh, seb, seh
        default: return false;    // rdhwr
        }
    case 0x22: case 0x26: return s || t;                               // lwl, lwr merge into rt
    case 0x28: case 0x29: case 0x2A: case 0x2B: case 0x2E: case 0x38: return s || t; // stores
    default: return op(w) >= 0x08 ? s : false;                         // immediates, loads, FPU loads and stores
    }
}

bool branch(uint32_t w)
{
    const unsigned o = op(w);
    return (o >= 0x01 && o <= 0x07) || (o >= 0x14 && o <= 0x17) || (o == 0 && (funct(w) == 8 || funct(w) == 9)) ||
           (o == 0x11 && rs(w) == 8);
}

// Per translated block, what it adds each time it runs.
void mips_waits(const qemu_plugin_tb *tb, size_t n, uint64_t counts[3])
{
    uint32_t w[512];
    if (n > sizeof w / sizeof w[0])
        n = sizeof w / sizeof w[0];
    for (size_t i = 0; i < n; ++i) {
        const qemu_plugin_insn *insn = qemu_plugin_tb_get_insn(tb, i);
        w[i] = 0;
        if (qemu_plugin_insn_size(insn) == 4)
            std::memcpy(&w[i], qemu_plugin_insn_data(insn), 4);
    }
    for (size_t i = 0; i < n; ++i) {
        counts[2] += branch(w[i]);
        const unsigned r = loaded(w[i]);
        if (!r)
            continue;
        // NOTE: an lwl/lwr pair into one register is made to follow itself without waiting.
        if (i + 1 < n && reads(w[i + 1], r) && !(lwl_or_lwr(w[i]) && lwl_or_lwr(w[i + 1])))
            ++counts[0];
        else if (i + 2 < n && reads(w[i + 2], r) && !(lwl_or_lwr(w[i]) && lwl_or_lwr(w[i + 2])))
            ++counts[1];
    }
}

void translated(qemu_plugin_id_t, qemu_plugin_tb *tb)
{
    const size_t n = qemu_plugin_tb_n_insns(tb);
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &instructions, n);
    uint64_t counts[3] = {0, 0, 0};
    mips_waits(tb, n, counts);
    uint64_t *const totals[3] = {&use_next, &use_second, &branches};
    for (int k = 0; k < 3; ++k)
        if (counts[k])
            qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, totals[k], counts[k]);
    for (size_t i = 0; i < n; ++i)
        qemu_plugin_register_vcpu_mem_cb(qemu_plugin_tb_get_insn(tb, i), access, QEMU_PLUGIN_CB_NO_REGS,
                                         QEMU_PLUGIN_MEM_RW, nullptr);
}

// NOTE: stderr, not qemu's log: the guest program's own output stays apart.
void report(const char *what)
{
    const auto u = [](uint64_t v) { return static_cast<unsigned long long>(v); };
    std::fprintf(stderr,
                 "%s: %llu instructions %llu loads %llu stores %llu misses %llu writebacks %llu use1 %llu use2"
                 " %llu branches\n",
                 what, u(instructions), u(loads), u(stores), u(misses), u(writebacks), u(use_next), u(use_second),
                 u(branches));
}

void done(qemu_plugin_id_t, void *)
{
    report("qemu_count");
}

void system_call(qemu_plugin_id_t, unsigned int, int64_t, uint64_t a1, uint64_t a2, uint64_t, uint64_t, uint64_t,
                 uint64_t, uint64_t, uint64_t)
{
    if (a1 == MARK_A && a2 == MARK_B)
        report("qemu_count mark");
}

} // namespace

int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *, int argc, char **argv)
{
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "replace=lru") == 0)
            replace = Replace::lru;
        else if (std::strcmp(argv[i], "replace=fifo") == 0)
            replace = Replace::fifo;
        else if (std::strcmp(argv[i], "replace=random") == 0)
            replace = Replace::random;
        else {
            std::fprintf(stderr, "qemu_count: unknown argument \"%s\" (replace=lru, fifo or random)\n", argv[i]);
            return -1;
        }
    }
    for (auto &set : ways)
        set[0] = set[1] = {EMPTY, false};
    qemu_plugin_register_vcpu_tb_trans_cb(id, translated);
    qemu_plugin_register_vcpu_syscall_cb(id, system_call);
    qemu_plugin_register_atexit_cb(id, done, nullptr);
    return 0;
}
