/* Reads the frame link and the return address stored at a frame (rcx) into
   *rdx and *r8; returns 1, or 0 when the memory cannot be read. The guard
   handler frame_read_guard (guarded_read_frame_win32.cpp) turns a fault on the
   two loads into the return of 0 at guarded_read_failed, so a walk along
   damaged frame links ends silently. */
	.text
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
