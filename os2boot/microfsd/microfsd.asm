; microfsd: real-mode boot file reader. Forwards open, read and close to the
; remote-boot loader's services (service record at 00C0:0000) so that real-mode
; boot code can read files over the network. It keeps no file state of its own
; beyond the loader's handle in its transfer block, and does no caching.
;
; Assembled with NASM as a flat binary: a 512-byte DOS executable header with no
; relocations, then the image. The image layout is described in
; docs/os2boot-microfsd-paxoem.md.
;
; Calling convention of the entries: far calls, arguments pushed from left to
; right and removed by the callee (Pascal), 32-bit values pushed high word
; first, far pointers segment first. Results in AX, 32-bit results and far
; pointers in DX:AX. Every other register (BX, CX, SI, DI, BP, DS, ES) is kept.
;
; Loader services are far-called with DS:0000 addressing the transfer block and
; no stack arguments; they may change any register except SS:SP.

        bits 16
        cpu 8086

LOADER_SEG      equ 0x00C0          ; the loader's service record, 00C0:0000

; Transfer block fields (shared with the protected-mode mini file system).
XB_ADDR         equ 0               ; read: far address of the caller's buffer
XB_STATUS       equ 4               ; out: 0 success
XB_HANDLE       equ 6               ; the loader's handle, three words
XB_SIZEPOS      equ 12              ; open: size out; read: position in
XB_COUNT        equ 16              ; open: name length; read: bytes asked for
XB_NAME         equ 18              ; open: the name, zero-terminated
XB_DELIVERED    equ 18              ; read: bytes delivered (out)
XB_DEST         equ 20              ; read: 0xFFFF = deliver into the caller's buffer
NAME_MAX        equ 259             ; longest name (without terminator) the block holds
XB_SIZE         equ XB_NAME + NAME_MAX + 1

; ---------------------------------------------------------------------------
        section header start=0

        db 'MZ'
        dw FILE_SIZE % 512              ; bytes in the last page
        dw (FILE_SIZE + 511) / 512      ; pages
        dw 0                            ; relocations
        dw 512 / 16                     ; header paragraphs
        dw 0, 0                         ; extra paragraphs: minimum, maximum
        dw 0, 0                         ; SS, SP
        dw 0                            ; checksum
        dw 0, 0                         ; IP, CS: offset 0 of the image
        dw 0x1C                         ; relocation table offset
        dw 0                            ; overlay
        times 512 - ($ - $$) db 0

; ---------------------------------------------------------------------------
        section image follows=header vstart=0

image:
        jmp near micro_init             ; offset 0: initialisation
        nop

; The four entries handed out by initialisation; the segments are filled in
; then, since only the loaded image knows where it lies.
entry_table:
        dw micro_open, 0
        dw micro_read, 0
        dw micro_close, 0
        dw micro_term, 0

version:
        db 'VeRsIoN=2.10', 0

; Copies of the loader's open, read and close entries.
svc_open:       dd 0
svc_read:       dd 0
svc_close:      dd 0

; MICRO_INIT () -> DX:AX the address of the entry table.
micro_init:
        push ds
        push es
        push si
        push di
        push cx
        push cs
        pop es
        mov ax, LOADER_SEG
        mov ds, ax
        xor si, si
        mov di, svc_open
        mov cx, 6
        cld
        rep movsw
        mov ax, cs
        mov [es:entry_table + 2], ax
        mov [es:entry_table + 6], ax
        mov [es:entry_table + 10], ax
        mov [es:entry_table + 14], ax
        mov dx, ax
        mov ax, entry_table
        pop cx
        pop di
        pop si
        pop es
        pop ds
        retf

; Far-calls the loader service whose entry is at CS:BX, with DS:0000 on the
; transfer block. Returns with DS = CS and BP as it was; other registers are
; whatever the service left.
svc_call:
        push bp
        mov ax, cs
        add ax, XB_PARA
        mov ds, ax
        call far [cs:bx]
        pop bp
        push cs
        pop ds
        ret

; MICRO_OPEN (far name, far address of a 32-bit size) -> AX 0, or 2 when the
; loader refuses the name or the name does not fit the transfer block. The
; size is written only on success.
micro_open:
        push bp
        mov bp, sp
        push ds
        push es
        push si
        push di
        push bx
        push cx
        push cs
        pop es
        lds si, [bp + 10]               ; the name
        mov di, xblock + XB_NAME
        xor cx, cx
        cld
.copy:
        lodsb
        test al, al
        jz .copied
        cmp cx, NAME_MAX
        jae .fail                       ; no room for it and its terminator
        stosb
        inc cx
        jmp .copy
.copied:
        stosb
        push cs
        pop ds
        mov [xblock + XB_COUNT], cx
        mov bx, svc_open
        call svc_call
        cmp word [xblock + XB_STATUS], 0
        jne .fail
        les di, [bp + 6]                ; the size's address
        mov ax, [xblock + XB_SIZEPOS]
        mov [es:di], ax
        mov ax, [xblock + XB_SIZEPOS + 2]
        mov [es:di + 2], ax
        xor ax, ax
        jmp .out
.fail:
        mov ax, 2
.out:
        pop cx
        pop bx
        pop di
        pop si
        pop es
        pop ds
        pop bp
        retf 8

; MICRO_READ (32-bit position, far buffer, 32-bit count) -> DX:AX the bytes
; delivered. The read goes in chunks that each fit before the end of the
; buffer's segment, and stops at the first short delivery. A chunk whose
; status reports failure ends the read with 0xFFFFFFFF.
;
; Frame: [bp+6] count left (dword), [bp+10] buffer offset, [bp+12] buffer
; segment, [bp+14] position (dword); the argument slots are worked in place.
; Locals: [bp-4] total (dword), [bp-6] the current chunk.
micro_read:
        push bp
        mov bp, sp
        sub sp, 6
        push ds
        push es
        push si
        push di
        push bx
        push cx
        push cs
        pop ds
        xor ax, ax
        mov [bp - 4], ax
        mov [bp - 2], ax
.chunk:
        mov word [xblock + XB_DEST], 0xFFFF
        mov ax, [bp + 10]               ; normalise: offset below 16
        mov cl, 4
        shr ax, cl
        add [bp + 12], ax
        and word [bp + 10], 15
        mov ax, [bp + 10]
        mov [xblock + XB_ADDR], ax
        mov ax, [bp + 12]
        mov [xblock + XB_ADDR + 2], ax
        ; the largest multiple of 512 between the offset and the segment's
        ; end that a 16-bit count can carry
        mov bx, 0xFFFF
        sub bx, [bp + 10]
        and bx, 0xFE00
        cmp word [bp + 8], 0
        jne .capped
        cmp [bp + 6], bx
        jae .capped
        mov bx, [bp + 6]
.capped:
        mov [bp - 6], bx
        sub [bp + 6], bx
        sbb word [bp + 8], 0
        mov [xblock + XB_COUNT], bx
        mov word [xblock + XB_DELIVERED], 0
        mov ax, [bp + 14]
        mov [xblock + XB_SIZEPOS], ax
        mov ax, [bp + 16]
        mov [xblock + XB_SIZEPOS + 2], ax
        add [bp + 14], bx
        adc word [bp + 16], 0
        add [bp + 10], bx               ; at most 15 + 65,024: no carry
        mov bx, svc_read
        call svc_call
        cmp word [xblock + XB_STATUS], 0
        jne .failed
        mov ax, [xblock + XB_DELIVERED]
        add [bp - 4], ax
        adc word [bp - 2], 0
        cmp ax, [bp - 6]
        jb .done                        ; short delivery ends the read
        mov ax, [bp + 6]
        or ax, [bp + 8]
        jnz .chunk
.done:
        mov ax, [bp - 4]
        mov dx, [bp - 2]
        jmp .out
.failed:
        mov ax, 0xFFFF
        mov dx, ax
.out:
        pop cx
        pop bx
        pop di
        pop si
        pop es
        pop ds
        mov sp, bp
        pop bp
        retf 12

; MICRO_CLOSE () -> AX the close service's status, as the loader left it.
micro_close:
        push ds
        push es
        push si
        push di
        push bx
        push cx
        push cs
        pop ds
        mov bx, svc_close
        call svc_call
        mov ax, [xblock + XB_STATUS]
        pop cx
        pop bx
        pop di
        pop si
        pop es
        pop ds
        retf

; MICRO_TERM () -> AX 0. Nothing to release.
micro_term:
        xor ax, ax
        retf

; The transfer block starts a paragraph so that the loader finds it at DS:0000.
        align 16, db 0
xblock:
        times XB_SIZE db 0
image_end:

XB_PARA         equ (xblock - image) / 16
FILE_SIZE       equ 512 + (image_end - image)
