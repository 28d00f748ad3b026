; The stand-in game: a small NES program that shows what a front end must carry to the player.
; Assembled with ca65 and linked with ld65 (game.cfg); tools/make_standin.cpp lays the result
; out as the full-size game (MMC1, 256 KiB PRG, 128 KiB CHR, battery-backed 8 KiB PRG-RAM).
;
; What it does, frame by frame:
; - a title picture of several colours (a night sky, the title, a fire, the ground);
; - eight boxes, one per pad button (B, A, Select, Start, Up, Down, Left, Right), grey while the
;   button is released and green while it is held;
; - battery RAM bytes 0..3 ($6000-$6003) count A presses (A newly held this frame) as a 32-bit
;   little-endian number, shown in decimal; no other byte of $6000-$7FFF is ever written, so the
;   count survives a reset and, through the save file, a restart;
; - silence until Start is first pressed; from then a tune on pulse 1 and the triangle that loops
;   for ever, timed by the APU's frame interrupt rather than by the picture, so that its notes keep
;   step with the envelopes that interrupt's sequence clocks: 128 steps of 10 ticks (every 32nd of 9,
;   the last of 8), 1275 ticks of 29,830 CPU cycles (1,020,894 samples at 48 kHz in Nestopia), four
;   of them stretched by about 214 cycles, so that one pass lasts 1,020,917 samples (21.27 s): the
;   loop that the title music's script cuts; a reset stops it until Start is pressed again.
; Assembled with -D MOVING (a benchmark's variant), the picture scrolls one pixel to the left every
; frame, so that no two frames in a row are the same picture.
;
; Memory map:
;   $0000-$00FF  zero page: the variables below
;   $0300-$033F  buffers handed to the NMI: digit tiles and one row of button boxes
;   $6000-$6003  A-press count (battery RAM); $6004-$7FFF untouched
;   $C000-$FFFF  this program (the fixed last PRG bank); CHR bank 0 holds the tiles
;   Nametable $2000: the picture, drawn once with rendering off; rows 19 (digits) and 22-23
;   (boxes) are rewritten in vertical blank.

.include "hardware.inc"

; [SECTION] iNES header of the program on its own (one PRG and one CHR bank)

.segment "HEADER"
        .byte "NES", $1A
        .byte 1                 ; 16 KiB PRG units
        .byte 1                 ; 8 KiB CHR units
        .byte $12               ; mapper 1 (low nibble in the high half), battery-backed PRG-RAM
        .byte $00               ; mapper high nibble 0
        .res 8, 0

; [SECTION] Variables

.segment "ZEROPAGE"
frame_count:    .res 1          ; counted by the NMI
buffers_ready:  .res 1          ; 1: the NMI copies the buffers to the nametable, then clears it
pad:            .res 1          ; buttons held: A B Select Start Up Down Left Right (bit 7 to 0)
pad_before:     .res 1          ; the same one frame earlier
pad_new:        .res 1          ; newly held this frame
playing:        .res 1          ; 1 once Start started the tune
step:           .res 1          ; tune step, 0..TUNE_STEPS-1
step_timer:     .res 1          ; ticks left in the current step
value:          .res 4          ; the count being turned into digits
digit:          .res 1
leading:        .res 1          ; 1 while only zeros were written

.segment "BSS"
digit_tiles:    .res 10         ; the count, most significant digit first; leading zeros blank
box_row:        .res 32         ; one tile row of the button boxes

COUNT           = $6000         ; battery RAM
TUNE_STEPS      = 128
STEP_TICKS      = 10
; The wait at the first tick of every 32nd step before the frame counter starts its count again:
; with the interrupt's own cycles it stretches those four ticks by 23 samples in all (measured).
WAIT_LOOPS      = 34
DIGITS_AT       = $2000 + 19 * 32 + 18
BOXES_AT        = $2000 + 22 * 32

TILE_BLANK      = $00
TILE_RELEASED   = $01           ; colour 1 of the boxes' palette
TILE_HELD       = $02           ; colour 2 of the boxes' palette
TILE_DIGIT0     = $30           ; the font's tiles sit at their ASCII codes
TILE_UP         = $80
TILE_DOWN       = $81
TILE_LEFT       = $82
TILE_RIGHT      = $83

; [SECTION] Start-up

.segment "CODE"

; MMC1 takes a register's five bits one write at a time, lowest first, into the register that the
; fifth write's address selects.
.macro mmc1_write address
        sta address
        lsr a
        sta address
        lsr a
        sta address
        lsr a
        sta address
        lsr a
        sta address
.endmacro

reset:
        sei
        cld
        ldx #$40
        stx APU_FRAME           ; no frame IRQ
        ldx #$FF
        txs
        inx                     ; X = 0
        stx PPU_CTRL            ; no NMI yet
        stx PPU_MASK            ; rendering off
        stx APU_DMC_FREQ        ; no DMC IRQ
        stx APU_STATUS          ; every sound channel off: silence
        bit PPU_STATUS
@wait1: bit PPU_STATUS          ; the PPU needs two vertical blanks to settle
        bpl @wait1

        txa                     ; clear the internal RAM; the battery RAM is left alone
@clear: sta $0000, x
        sta $0100, x
        sta $0200, x
        sta $0300, x
        sta $0400, x
        sta $0500, x
        sta $0600, x
        sta $0700, x
        inx
        bne @clear

        lda #$80                ; reset MMC1's shift register
        sta $8000
        lda #%01110             ; vertical mirroring, 16 KiB PRG with the last bank fixed, 8 KiB CHR
        mmc1_write $8000
        lda #0                  ; CHR bank 0
        mmc1_write $A000
        lda #0                  ; PRG bank 0 at $8000, PRG-RAM enabled (bit 4 clear)
        mmc1_write $E000

@wait2: bit PPU_STATUS
        bpl @wait2

        jsr draw_title
        jsr prepare_buffers
        lda #1
        sta buffers_ready

        lda #%10000000          ; NMI on, nametable $2000, all tiles from pattern table 0
        sta PPU_CTRL
        lda #%00001010          ; background on, also in the leftmost 8 pixels
        sta PPU_MASK
        cli                     ; the only interrupt is the tune's clock, off until Start

; [SECTION] Main loop: once per frame, after the NMI

main_loop:
        lda frame_count
@wait:  cmp frame_count
        beq @wait

        jsr read_pad
        lda pad_new
        and #BUTTON_A
        beq @no_a
        inc COUNT               ; the count is 32 bits, little-endian
        bne @no_a
        inc COUNT + 1
        bne @no_a
        inc COUNT + 2
        bne @no_a
        inc COUNT + 3
@no_a:
        lda pad_new
        and #BUTTON_START
        beq @no_start
        lda playing
        bne @no_start
        jsr start_tune
@no_start:
        jsr prepare_buffers
        lda #1
        sta buffers_ready
        jmp main_loop

; [SECTION] Pad

BUTTON_A        = $80
BUTTON_START    = $10

; Reads the first pad: after the strobe, eight reads give A, B, Select, Start, Up, Down, Left,
; Right in bit 0.
read_pad:
        lda pad
        sta pad_before
        lda #1
        sta JOY1
        sta pad                 ; the 1 shifts out as the eighth bit arrives
        lsr a
        sta JOY1
@bit:   lda JOY1
        lsr a
        rol pad
        bcc @bit
        lda pad_before
        eor #$FF
        and pad
        sta pad_new
        rts

; [SECTION] Buffers for the NMI

; Button masks in box order: B, A, Select, Start, Up, Down, Left, Right.
box_masks:
        .byte $40, $80, $20, $10, $08, $04, $02, $01

prepare_buffers:
        ; the boxes: two tiles wide at columns 1 + 4 i
        ldx #0
        ldy #0
@box:   lda #TILE_BLANK
        sta box_row, y
        sta box_row + 3, y
        lda pad
        and box_masks, x
        beq @released
        lda #TILE_HELD
        bne @store
@released:
        lda #TILE_RELEASED
@store: sta box_row + 1, y
        sta box_row + 2, y
        tya
        clc
        adc #4
        tay
        inx
        cpx #8
        bne @box

        ; the count in decimal: subtract each power of ten as often as it goes
        ldx #3
@copy:  lda COUNT, x
        sta value, x
        dex
        bpl @copy
        lda #1
        sta leading
        ldy #0                  ; digit index; the power of ten is at powers + 4 y
@next:  lda #0
        sta digit
        tya
        asl a
        asl a
        tax
@sub:   lda value               ; value - power, kept only when it does not go below zero
        sec
        sbc powers, x
        pha
        lda value + 1
        sbc powers + 1, x
        pha
        lda value + 2
        sbc powers + 2, x
        pha
        lda value + 3
        sbc powers + 3, x
        bcc @done_digit
        sta value + 3
        pla
        sta value + 2
        pla
        sta value + 1
        pla
        sta value
        inc digit
        bne @sub
@done_digit:
        pla
        pla
        pla
        lda digit
        bne @shown
        lda leading
        beq @shown
        cpy #9                  ; the last digit is shown even when it is 0
        beq @shown
        lda #TILE_BLANK
        beq @put
@shown: lda #0
        sta leading
        lda digit
        clc
        adc #TILE_DIGIT0
@put:   sta digit_tiles, y
        iny
        cpy #10
        bne @next
        rts

powers:
        .dword 1000000000, 100000000, 10000000, 1000000, 100000
        .dword 10000, 1000, 100, 10, 1

; [SECTION] NMI: the buffers into the nametable, then the scroll

nmi:
        cli                     ; the tune's tick is not held up by this handler
        pha
        txa
        pha
        bit PPU_STATUS          ; vertical blank seen: NMI turned on again in it raises no second one
        lda buffers_ready
        beq @scroll
        lda #>DIGITS_AT
        sta PPU_ADDR
        lda #<DIGITS_AT
        sta PPU_ADDR
        ldx #0
@digits:
        lda digit_tiles, x
        sta PPU_DATA
        inx
        cpx #10
        bne @digits
        lda #>BOXES_AT
        sta PPU_ADDR
        lda #<BOXES_AT
        sta PPU_ADDR
        ldx #0
@row1:  lda box_row, x          ; the boxes are two tiles high: the same row twice
        sta PPU_DATA
        inx
        cpx #32
        bne @row1
        ldx #0
@row2:  lda box_row, x
        sta PPU_DATA
        inx
        cpx #32
        bne @row2
        lda #0
        sta buffers_ready
@scroll:
.ifdef MOVING
        lda frame_count         ; the picture slides one pixel to the left every frame
        sta PPU_SCROLL
        lda #0
.else
        lda #0
        sta PPU_SCROLL
.endif
        sta PPU_SCROLL
        lda #%10000000
        sta PPU_CTRL
        inc frame_count
        pla
        tax
        pla
        rti

; [SECTION] IRQ: the tune's clock

; The APU's frame interrupt, every 29,830 CPU cycles once Start started the tune. At the first tick
; of every 32nd step the frame counter starts its count again WAIT_LOOPS * 5 cycles and some later,
; with NMI held back meanwhile so that the wait stays as counted.
irq:
        pha
        txa
        pha
        tya
        pha
        lda APU_STATUS          ; acknowledges the frame interrupt
        lda step_timer
        cmp #1
        bne @play               ; not the first tick of a step
        lda step
        and #%00011111
        bne @play               ; not every 32nd step
        lda #0
        sta PPU_CTRL
        ldx #WAIT_LOOPS
@wait:  dex
        bne @wait
        lda #0
        sta APU_FRAME           ; the next tick comes 29,830 cycles from here
        lda #%10000000
        sta PPU_CTRL            ; an NMI due meanwhile comes now
@play:  jsr play_tune
        pla
        tay
        pla
        tax
        pla
        rti

; [SECTION] Title picture

; Palettes, nametable and attributes go in with rendering off.
draw_title:
        lda #>$3F00
        sta PPU_ADDR
        lda #<$3F00
        sta PPU_ADDR
        ldx #0
@pal:   lda palettes, x
        sta PPU_DATA
        inx
        cpx #32
        bne @pal

        lda #>$2000
        sta PPU_ADDR
        lda #<$2000
        sta PPU_ADDR
        lda #<nametable         ; 960 tiles and 64 attribute bytes: four pages
        sta value
        lda #>nametable
        sta value + 1
        ldx #4
        ldy #0
@page:  lda (value), y
        sta PPU_DATA
        iny
        bne @page
        inc value + 1
        dex
        bne @page
        rts

.segment "RODATA"

palettes:
        .byte $0F, $16, $27, $30        ; title, ground, text: red, orange, white
        .byte $0F, $01, $11, $21        ; sky: dark blue, blue, stars
        .byte $0F, $06, $17, $28        ; fire: dark red, orange, yellow
        .byte $0F, $10, $2A, $30        ; boxes: grey released, green held, white labels
        .byte $0F, $16, $27, $30        ; sprites (none are shown)
        .byte $0F, $01, $11, $21
        .byte $0F, $06, $17, $28
        .byte $0F, $10, $2A, $30

; One row of text: blanks, the text from column `col`, blanks to the row's end.
.macro text_row col, text
        .res col, TILE_BLANK
        .byte text
        .res 32 - col - .strlen(text), TILE_BLANK
.endmacro

; A row of sky in tile `tile` with stars (colour 3) at the given columns.
.macro sky_row tile, s1, s2, s3, s4
        .repeat 32, c
            .if c = s1 || c = s2 || c = s3 || c = s4
                .byte $03
            .else
                .byte tile
            .endif
        .endrepeat
.endmacro

nametable:
        .res 64, TILE_BLANK                             ; rows 0-1
        sky_row $01, 3, 11, 20, 28                      ; rows 2-5: the night sky
        sky_row $01, 255, 255, 255, 255
        sky_row $02, 7, 16, 25, 255
        sky_row $02, 255, 255, 255, 255
        text_row 6, "THE VIGIL OF EMBERS"               ; row 6
        .res 32, TILE_BLANK                             ; row 7
        ; rows 8-15: a fire, one big flame and two small ones; dark red outside, yellow inside
        .repeat 8, r
            .repeat 32, c
                .if c < 16
                    dx .set 15 - c
                .else
                    dx .set c - 16
                .endif
                .if c < 8
                    sx .set 7 - c
                .elseif c < 24
                    sx .set .min(c - 8, 23 - c)
                .else
                    sx .set c - 24
                .endif
                big   .set (dx < r + 2) + (dx < r) + (dx < r - 2)
                small .set (sx < r - 3) + (sx < r - 5)
                .byte .max(big, small)
            .endrepeat
        .endrepeat
        .res 32, $01                                    ; row 16: the ground, red
        .res 32, $02                                    ; row 17: orange
        .res 32, TILE_BLANK                             ; row 18
        text_row 4, "A PRESSES"                         ; row 19; the digits at column 18
        .res 64, TILE_BLANK                             ; rows 20-21
        .repeat 2                                       ; rows 22-23: the boxes, drawn in the NMI
            .repeat 8
                .byte TILE_BLANK, TILE_RELEASED, TILE_RELEASED, TILE_BLANK
            .endrepeat
        .endrepeat
        .byte TILE_BLANK, "B ", TILE_BLANK              ; row 24: the labels under the boxes
        .byte TILE_BLANK, "A ", TILE_BLANK
        .byte TILE_BLANK, "SE", TILE_BLANK
        .byte TILE_BLANK, "ST", TILE_BLANK
        .byte TILE_BLANK, TILE_UP, TILE_BLANK, TILE_BLANK
        .byte TILE_BLANK, TILE_DOWN, TILE_BLANK, TILE_BLANK
        .byte TILE_BLANK, TILE_LEFT, TILE_BLANK, TILE_BLANK
        .byte TILE_BLANK, TILE_RIGHT, TILE_BLANK, TILE_BLANK
        .res 32, TILE_BLANK                             ; row 25
        text_row 10, "PRESS START"                      ; row 26
        .res 96, TILE_BLANK                             ; rows 27-29
        ; attributes: one palette per two tile rows (sky 1, fire 2, boxes 3, the rest 0)
        .res 8, $50
        .res 8, $05
        .res 16, $AA
        .res 8, $00
        .res 8, $F0
        .res 8, $0F
        .res 8, $00

; [SECTION] Sound

.segment "CODE"

start_tune:
        lda #%00000101          ; pulse 1 and the triangle
        sta APU_STATUS
        lda #$08                ; pulse 1: no sweep (negate set, so no period overflow mutes it)
        sta APU_PULSE1_SWEEP
        lda #$FF                ; triangle: linear counter held, so its notes sound until changed
        sta APU_TRI_LINEAR
        lda #1
        sta playing
        sta step_timer          ; the first step sounds at the first tick
        lda #0
        sta step
        sta APU_FRAME           ; four-step sequence with its interrupt: the ticks begin
        rts

; One tick of the tune. A step's melody byte: 0 keeps the note, 1 is a rest, else a MIDI note
; on pulse 1 (a plucked envelope); its bass byte: 0 keeps the note, else a MIDI note on the
; triangle. After the last step the tune begins again.
play_tune:
        lda playing
        beq @done
        dec step_timer
        bne @done
        lda step
        cmp #TUNE_STEPS - 1     ; the last step, a rest, is two ticks shorter
        beq @shortest
        and #%00011111
        cmp #%00011111          ; every other 32nd step one tick
        lda #STEP_TICKS
        bcc @long
        lda #STEP_TICKS - 1
        bne @long
@shortest:
        lda #STEP_TICKS - 2
@long:  sta step_timer
        ldx step
        lda melody, x
        beq @bass
        cmp #1
        bne @note
        lda #%00110000          ; rest: constant volume 0
        sta APU_PULSE1_CTRL
        jmp @bass
@note:  tay
        lda #%10000100          ; 50% duty, decaying envelope of period 4
        sta APU_PULSE1_CTRL
        lda period_lo - 36, y
        sta APU_PULSE1_LO
        lda period_hi - 36, y
        ora #%00001000          ; length counter: 254 frames
        sta APU_PULSE1_HI
@bass:  lda bass, x
        beq @advance
        tay                     ; the triangle sounds an octave below a pulse of the same period
        lda period_lo - 36 + 12, y
        sta APU_TRI_LO
        lda period_hi - 36 + 12, y
        ora #%00001000
        sta APU_TRI_HI
@advance:
        inx
        cpx #TUNE_STEPS
        bne @keep
        ldx #0
@keep:  stx step
@done:  rts

.segment "RODATA"

; Pulse periods of MIDI notes 36 to 96 (NTSC): round(1789773 / (16 f)) - 1, f = 440 * 2^((n - 69) / 12).
period_lo:
        .byte $AD, $4D, $F3, $9D, $4C, $00, $B8, $74, $34, $F8, $BF, $89, $56, $26, $F9, $CE
        .byte $A6, $80, $5C, $3A, $1A, $FB, $DF, $C4, $AB, $93, $7C, $67, $52, $3F, $2D, $1C
        .byte $0C, $FD, $EF, $E1, $D5, $C9, $BD, $B3, $A9, $9F, $96, $8E, $86, $7E, $77, $70
        .byte $6A, $64, $5E, $59, $54, $4F, $4B, $46, $42, $3F, $3B, $38, $34
period_hi:
        .byte $06, $06, $05, $05, $05, $05, $04, $04, $04, $03, $03, $03, $03, $03, $02, $02
        .byte $02, $02, $02, $02, $02, $01, $01, $01, $01, $01, $01, $01, $01, $01, $01, $01
        .byte $01, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00
        .byte $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00

; Sixteen bars of eight steps: Am F C G Am F E E, then Am F C G F G Am Am.
melody:
        .byte 76, 0, 74, 72, 71, 72, 69, 0
        .byte 69, 0, 72, 0, 77, 76, 74, 72
        .byte 72, 0, 76, 0, 79, 0, 76, 74
        .byte 74, 0, 71, 0, 67, 69, 71, 74
        .byte 76, 0, 81, 0, 79, 77, 76, 74
        .byte 72, 0, 69, 72, 77, 0, 76, 0
        .byte 71, 0, 68, 71, 76, 0, 74, 71
        .byte 68, 0, 0, 0, 64, 0, 1, 1
        .byte 69, 72, 76, 81, 76, 72, 69, 72
        .byte 69, 72, 77, 81, 77, 72, 69, 72
        .byte 72, 76, 79, 84, 79, 76, 72, 76
        .byte 71, 74, 79, 83, 79, 74, 71, 74
        .byte 81, 0, 79, 77, 76, 0, 77, 79
        .byte 79, 0, 77, 76, 74, 0, 71, 74
        .byte 76, 0, 0, 0, 72, 0, 71, 0
        .byte 69, 0, 0, 0, 1, 1, 1, 1

; Per bar: the root, the root, the fifth, the root an octave up.
.macro bar root
        .byte root, 0, root, 0, root + 7, 0, root + 12, 0
.endmacro
bass:
        bar 45
        bar 41
        bar 48
        bar 43
        bar 45
        bar 41
        bar 40
        bar 40
        bar 45
        bar 41
        bar 48
        bar 43
        bar 41
        bar 43
        bar 45
        bar 45

.assert * - melody = 2 * TUNE_STEPS, error, "melody and bass must have one byte per step"

; [SECTION] Vectors

.segment "VECTORS"
        .word nmi, reset, irq

; [SECTION] Tiles (pattern table 0)

.macro glyph r0, r1, r2, r3, r4, r5, r6, r7
        .byte r0, r1, r2, r3, r4, r5, r6, r7    ; both bit planes: colour 3
        .byte r0, r1, r2, r3, r4, r5, r6, r7
.endmacro

.segment "CHARS"
tiles:
        .res 16, $00                            ; $00 blank
        .res 8, $FF                             ; $01 colour 1
        .res 8, $00
        .res 8, $00                             ; $02 colour 2
        .res 8, $FF
        .res 16, $FF                            ; $03 colour 3
        .res TILE_DIGIT0 * 16 - (* - tiles), $00
        glyph %00111000, %01000100, %01001100, %01010100, %01100100, %01000100, %00111000, %00000000  ; 0
        glyph %00010000, %00110000, %00010000, %00010000, %00010000, %00010000, %00111000, %00000000  ; 1
        glyph %00111000, %01000100, %00000100, %00001000, %00010000, %00100000, %01111100, %00000000  ; 2
        glyph %01111000, %00000100, %00000100, %00111000, %00000100, %00000100, %01111000, %00000000  ; 3
        glyph %00001000, %00011000, %00101000, %01001000, %01111100, %00001000, %00001000, %00000000  ; 4
        glyph %01111100, %01000000, %01111000, %00000100, %00000100, %01000100, %00111000, %00000000  ; 5
        glyph %00111000, %01000000, %01000000, %01111000, %01000100, %01000100, %00111000, %00000000  ; 6
        glyph %01111100, %00000100, %00001000, %00010000, %00100000, %00100000, %00100000, %00000000  ; 7
        glyph %00111000, %01000100, %01000100, %00111000, %01000100, %01000100, %00111000, %00000000  ; 8
        glyph %00111000, %01000100, %01000100, %00111100, %00000100, %00000100, %00111000, %00000000  ; 9
        .res $41 * 16 - (* - tiles), $00
        glyph %00111000, %01000100, %01000100, %01111100, %01000100, %01000100, %01000100, %00000000  ; A
        glyph %01111000, %01000100, %01000100, %01111000, %01000100, %01000100, %01111000, %00000000  ; B
        glyph %00111000, %01000100, %01000000, %01000000, %01000000, %01000100, %00111000, %00000000  ; C
        glyph %01111000, %01000100, %01000100, %01000100, %01000100, %01000100, %01111000, %00000000  ; D
        glyph %01111100, %01000000, %01000000, %01111000, %01000000, %01000000, %01111100, %00000000  ; E
        glyph %01111100, %01000000, %01000000, %01111000, %01000000, %01000000, %01000000, %00000000  ; F
        glyph %00111000, %01000100, %01000000, %01011100, %01000100, %01000100, %00111100, %00000000  ; G
        glyph %01000100, %01000100, %01000100, %01111100, %01000100, %01000100, %01000100, %00000000  ; H
        glyph %00111000, %00010000, %00010000, %00010000, %00010000, %00010000, %00111000, %00000000  ; I
        glyph %00011100, %00001000, %00001000, %00001000, %00001000, %01001000, %00110000, %00000000  ; J
        glyph %01000100, %01001000, %01010000, %01100000, %01010000, %01001000, %01000100, %00000000  ; K
        glyph %01000000, %01000000, %01000000, %01000000, %01000000, %01000000, %01111100, %00000000  ; L
        glyph %01000100, %01101100, %01010100, %01010100, %01000100, %01000100, %01000100, %00000000  ; M
        glyph %01000100, %01000100, %01100100, %01010100, %01001100, %01000100, %01000100, %00000000  ; N
        glyph %00111000, %01000100, %01000100, %01000100, %01000100, %01000100, %00111000, %00000000  ; O
        glyph %01111000, %01000100, %01000100, %01111000, %01000000, %01000000, %01000000, %00000000  ; P
        glyph %00111000, %01000100, %01000100, %01000100, %01010100, %01001000, %00110100, %00000000  ; Q
        glyph %01111000, %01000100, %01000100, %01111000, %01010000, %01001000, %01000100, %00000000  ; R
        glyph %00111100, %01000000, %01000000, %00111000, %00000100, %00000100, %01111000, %00000000  ; S
        glyph %01111100, %00010000, %00010000, %00010000, %00010000, %00010000, %00010000, %00000000  ; T
        glyph %01000100, %01000100, %01000100, %01000100, %01000100, %01000100, %00111000, %00000000  ; U
        glyph %01000100, %01000100, %01000100, %01000100, %01000100, %00101000, %00010000, %00000000  ; V
        glyph %01000100, %01000100, %01000100, %01010100, %01010100, %01010100, %00101000, %00000000  ; W
        glyph %01000100, %01000100, %00101000, %00010000, %00101000, %01000100, %01000100, %00000000  ; X
        glyph %01000100, %01000100, %00101000, %00010000, %00010000, %00010000, %00010000, %00000000  ; Y
        glyph %01111100, %00000100, %00001000, %00010000, %00100000, %01000000, %01111100, %00000000  ; Z
        .res TILE_UP * 16 - (* - tiles), $00
        glyph %00010000, %00111000, %01010100, %00010000, %00010000, %00010000, %00010000, %00000000  ; up
        glyph %00010000, %00010000, %00010000, %00010000, %01010100, %00111000, %00010000, %00000000  ; down
        glyph %00000000, %00010000, %00100000, %01111100, %00100000, %00010000, %00000000, %00000000  ; left
        glyph %00000000, %00010000, %00001000, %01111100, %00001000, %00010000, %00000000, %00000000  ; right
