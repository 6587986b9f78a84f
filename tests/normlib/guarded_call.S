# double guarded_call(double (*routine)(double), double argument)
#
# Calls routine(argument) in a frame that has a structured exception handler,
# so that a fault raised inside the routine reaches this frame only if the
# system's dispatch can walk through the routine's frames by their unwind
# data. guarded_call_handler records the exception and unwinds to
# guarded_call_resume, which returns the value the unwind passed in RAX.

        .text
        .globl  guarded_call
        .globl  guarded_call_resume
        .def    guarded_call; .scl 2; .type 32; .endef
        .seh_proc guarded_call
guarded_call:
        subq    $40, %rsp               # shadow space, keeps RSP 16-aligned
        .seh_stackalloc 40
        .seh_handler guarded_call_handler, @except
        .seh_endprologue
        movapd  %xmm1, %xmm0
        call    *%rcx
        nop                             # the return address must not begin an
                                        # epilogue, or the unwinder skips the handler
        addq    $40, %rsp
        ret
guarded_call_resume:
        movq    %rax, %xmm0
        addq    $40, %rsp
        ret
        .seh_endproc
