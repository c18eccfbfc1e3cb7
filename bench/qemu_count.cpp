// qemu_count: a plugin for qemu's user-mode emulators that counts the guest's
// executed instructions and simulates its data cache: 16 KB, 2-way set
// associative, 64-byte lines, least recently used out, every load and store
// allocating (the handheld's D1). At exit it prints one line to stderr:
//   qemu_count: INSTRUCTIONS instructions LOADS loads STORES stores MISSES misses
// Use: qemu-mipsel -plugin ./libqemu_count.so -d plugin PROGRAM ...
// bench/mips-instructions runs it and takes differences of two runs.
//
// qemu's plugin interface is a C ABI of stable calls (plugin version 1); the
// few that are used are declared here, as qemu's documentation gives them.
#include <cstdint>
#include <cstdio>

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

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_tb_exec_inline(qemu_plugin_tb *tb, qemu_plugin_op op, void *ptr, uint64_t imm);
size_t qemu_plugin_tb_n_insns(const qemu_plugin_tb *tb);
qemu_plugin_insn *qemu_plugin_tb_get_insn(const qemu_plugin_tb *tb, size_t index);
void qemu_plugin_register_vcpu_mem_cb(qemu_plugin_insn *insn, qemu_plugin_vcpu_mem_cb_t cb, qemu_plugin_cb_flags flags,
                                      qemu_plugin_mem_rw rw, void *udata);
unsigned int qemu_plugin_mem_size_shift(qemu_plugin_meminfo_t info);
bool qemu_plugin_mem_is_store(qemu_plugin_meminfo_t info);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void *udata);

__attribute__((visibility("default"))) extern const int qemu_plugin_version;
__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc,
                                                               char **argv);
}

const int qemu_plugin_version = 1;

namespace {

constexpr unsigned LINE_BITS = 6;  // 64-byte lines
constexpr unsigned SETS = 128;     // 16 KB / 64 B / 2 ways
constexpr uint64_t EMPTY = ~uint64_t{0};

// The cache: per set two lines, way 0 the more recently used.
uint64_t ways[SETS][2];
uint64_t instructions, loads, stores, misses;

void touch(uint64_t line)
{
    uint64_t *set = ways[line % SETS];
    if (set[0] == line)
        return;
    if (set[1] != line)
        ++misses; // the older line goes
    set[1] = set[0];
    set[0] = line;
}

void access(unsigned, qemu_plugin_meminfo_t info, uint64_t vaddr, void *)
{
    const uint64_t size = uint64_t{1} << qemu_plugin_mem_size_shift(info);
    ++(qemu_plugin_mem_is_store(info) ? stores : loads);
    const uint64_t first = vaddr >> LINE_BITS, last = (vaddr + size - 1) >> LINE_BITS;
    for (uint64_t line = first; line <= last; ++line)
        touch(line);
}

void translated(qemu_plugin_id_t, qemu_plugin_tb *tb)
{
    const size_t n = qemu_plugin_tb_n_insns(tb);
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &instructions, n);
    for (size_t i = 0; i < n; ++i)
        qemu_plugin_register_vcpu_mem_cb(qemu_plugin_tb_get_insn(tb, i), access, QEMU_PLUGIN_CB_NO_REGS,
                                         QEMU_PLUGIN_MEM_RW, nullptr);
}

void done(qemu_plugin_id_t, void *)
{
    // NOTE: stderr, not qemu's log: the guest program's own output stays apart.
    std::fprintf(stderr, "qemu_count: %llu instructions %llu loads %llu stores %llu misses\n",
                 static_cast<unsigned long long>(instructions), static_cast<unsigned long long>(loads),
                 static_cast<unsigned long long>(stores), static_cast<unsigned long long>(misses));
}

} // namespace

int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *, int, char **)
{
    for (auto &set : ways)
        set[0] = set[1] = EMPTY;
    qemu_plugin_register_vcpu_tb_trans_cb(id, translated);
    qemu_plugin_register_atexit_cb(id, done, nullptr);
    return 0;
}
