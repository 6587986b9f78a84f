/* The top-level wrapper: calls the program body `main` with a zero frame link,
   so that a walk along saved frame links ends in this frame. Its unwind
   information names the top-level handler for both the search and the unwind
   phase of every exception that leaves the program body. */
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

/* Reads the frame link and the return address stored at a frame (rcx) into
   *rdx and *r8; returns 1, or 0 when the memory cannot be read. The guard
   handler turns a fault on the two loads into the return of 0, so a walk along
   damaged frame links ends silently. */
	.globl	guarded_read_frame
	.def	guarded_read_frame;	.scl	2;	.type	32;	.endef
	.seh_proc	guarded_read_frame
guarded_read_frame:
	.seh_handler	frame_read_guard, @except
	.seh_endprologue
	movq	(%rcx), %rax
	movq	8(%rcx), %r9
	movq	%rax, (%rdx)
	movq	%r9, (%r8)
	movl	$1, %eax
	ret
	.globl	guarded_read_failed
guarded_read_failed:
	xorl	%eax, %eax
	ret
	.seh_endproc

/* The I/O check: returns at once while no I/O error is pending. Otherwise it
   clears the pending error and hands the number, its own return address (the
   error address, inside the statement that failed), the caller's stack pointer
   after the return and the caller's frame register to io_check_failed, which
   raises the run-time error and never returns. */
	.globl	io_check
	.def	io_check;	.scl	2;	.type	32;	.endef
	.seh_proc	io_check
io_check:
	subq	$40, %rsp
	.seh_stackalloc	40
	.seh_endprologue
	call	_ZN7console16pending_io_errorEv
	movzwl	(%rax), %ecx
	testl	%ecx, %ecx
	jnz	1f
	addq	$40, %rsp
	ret
1:
	movw	$0, (%rax)
	movq	40(%rsp), %rdx
	leaq	48(%rsp), %r8
	movq	%rbp, %r9
	call	io_check_failed
	int3
	.seh_endproc
