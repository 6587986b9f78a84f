/* The top-level wrapper: calls the program body `main` with a zero frame link,
   so that a walk along saved frame links ends in this frame. Its unwind
   information names the top-level handler (failure/top_level_handler_win32.cpp)
   for both the search and the unwind phase of every exception that leaves the
   program body; the handler's unwinding resumes at program_body_resume. */
	.text
	.globl	run_program_body
	.def	run_program_body;	.scl	2;	.type	32;	.endef
	.seh_proc	run_program_body
run_program_body:
	pushq	%rbp
	.seh_pushreg	%rbp
	subq	$32, %rsp
	.seh_stackalloc	32
	.seh_handler	top_level_handler, @except, @unwind
	.seh_endprologue
	xorl	%ebp, %ebp
	call	main
	.globl	program_body_resume
program_body_resume:
	nop
	addq	$32, %rsp
	popq	%rbp
	ret
	.seh_endproc
