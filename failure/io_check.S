/* The I/O check: returns at once while no I/O error is pending. Otherwise
   hands the number that io_check_take_pending_error has taken (and cleared),
   its own return address (the error address, inside the statement that
   failed), the caller's stack pointer after the return and the caller's frame
   register to io_check_failed, which raises the run-time error and never
   returns. Both are in io_check_win32.cpp. */
	.text
	.globl	io_check
	.def	io_check;	.scl	2;	.type	32;	.endef
	.seh_proc	io_check
io_check:
	subq	$40, %rsp
	.seh_stackalloc	40
	.seh_endprologue
	call	io_check_take_pending_error
	testl	%eax, %eax
	jnz	1f
	addq	$40, %rsp
	ret
1:
	movl	%eax, %ecx
	movq	40(%rsp), %rdx
	leaq	48(%rsp), %r8
	movq	%rbp, %r9
	call	io_check_failed
	int3
	.seh_endproc
