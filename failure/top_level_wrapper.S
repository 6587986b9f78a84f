# The top-level wrapper: calls the program body `main` with a zero frame link,
# so that a walk along saved frame links ends in this frame.
	.text
	.globl	run_program_body
	.def	run_program_body;	.scl	2;	.type	32;	.endef
	.seh_proc	run_program_body
run_program_body:
	pushq	%rbp
	.seh_pushreg	%rbp
	subq	$32, %rsp
	.seh_stackalloc	32
	.seh_endprologue
	xorl	%ebp, %ebp
	call	main
	nop
	addq	$32, %rsp
	popq	%rbp
	ret
	.seh_endproc
