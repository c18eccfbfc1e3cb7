# linux.S: the start of frame_count_psp, the handheld's frame step run under
# qemu-mipsel (Linux's system calls) to count its instructions: the
# arguments from the stack to count_main, and its result to exit_group.
        .set noreorder
        .text
        .globl __start
        .type __start, @function
__start:
        lw $a0, 0($sp)                  # argc
        addiu $a1, $sp, 4               # argv
        addiu $sp, $sp, -32
        jal count_main
        nop
        move $a0, $v0
        li $v0, 4246                    # exit_group
        syscall
        .size __start, . - __start
