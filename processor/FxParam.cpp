#include "processor/FxParam.h"

// The rows are grouped by stage in the order the parameters were added over
// the years; a row's place is its FxParam number.
const FxDescription g_fxDescriptions[kFxParams] = {
    { "delay_type", "Model", "Which delay: ECHO, BRIGADE, TAPE, SLITHER, PHASE, HOLLOW, ELASTIC, PITCH, SPECTRAL, RESERVOIR, SPACE, DRONEFIELD, FREEZE, CLOUD, SYMPATHY or KODAMA" }, // 0
    { "delay_send", "Send", "How much of the track goes into the delay, 0 to 100%. Fully down sends nothing" }, // 1
    { "delay_time", "Time", "The first two fifths are free and very short, 0.15 to 60 ms, and glide; the rest steps through divisions of the tempo -- 1/128 to 2/1 with the triplets, the dotted values and every sixteenth up to a bar -- a dotted quarter to start" }, // 2
    { "delay_feedback", "Fdbk", "How much of each repeat goes round again, 0 to 100%: a single echo at the bottom, a long trail near the top" }, // 3
    { "delay_stereo", "Stereo", "How far the repeats spread between left and right, 0 to 100%: fully down they stay in the middle" }, // 4
    { "delay_5", "D5", "The model's own fifth knob, named by the selected delay" }, // 5
    { "delay_6", "D6", "The model's own sixth knob, named by the selected delay" }, // 6
    { "delay_7", "D7", "The model's own seventh knob, named by the selected delay" }, // 7
    { "delay_8", "D8", "The model's own eighth knob, named by the selected delay" }, // 8
    { "reverb_type", "Model", "Which reverb: FLUX, VELVET, SHIMMER, SLITHER, PRISM, BLOOM, ABYSS, SPECTRAL, NIMBUS, CONVOLVE or ROOM (ORBIT is now VELVET)" }, // 9
    { "reverb_send", "Send", "How much of the track goes into the reverb, 0 to 100%. Fully down sends nothing" }, // 10
    { "reverb_size", "Size", "How large the space is, 0 to 100%: a small room at the bottom, a vast hall at the top" }, // 11
    { "reverb_decay", "Decay", "How long the tail rings, 0 to 100%: short at the bottom, very long at the top" }, // 12
    { "reverb_diffuse", "Diffuse", "How quickly the reflections blur into a smooth tail, 0 to 100%: distinct echoes low, a dense wash high" }, // 13
    { "reverb_5", "R5", "The model's own fifth knob, named by the selected reverb" }, // 14
    { "reverb_6", "R6", "The model's own sixth knob, named by the selected reverb" }, // 15
    { "reverb_7", "R7", "The model's own seventh knob, named by the selected reverb" }, // 16
    { "reverb_8", "R8", "The model's own eighth knob, named by the selected reverb" }, // 17
    { "mix_sample", "Sample", "The sample's level. Four fifths up is as it is; the top is 6 dB more; fully down is OFF" }, // 18
    { "mix_synth", "Synth", "The synth's level. Four fifths up is as it is; the top is 6 dB more; fully down is OFF" }, // 19
    { "mix_mode", "Mode", "How the synth and the sample meet: STACK plays both, XFADE crosses from one to the other, A>B and B>A hand one over to the other, ALT takes turns" }, // 20
    { "mix_balance", "Balance", "The synth against the sample; the middle is both alike. In STACK it is OFFSET: one of the two starts a few milliseconds after the other" }, // 21
    { "mix_handoff", "Handof", "How long a hand-over between the synth and the sample takes, from a few milliseconds to seconds depending on MODE" }, // 22
    { "mix_syn_pan", "Syn Pan", "Where the synth sits from left to right; the middle is the centre" }, // 23
    { "mix_smp_pan", "Smp Pan", "Where the sample sits from left to right; the middle is the centre" }, // 24
    { "mix_interact", "Interac", "How strongly the synth and the sample answer each other, 0 to 100%. Fully down they simply play together" }, // 25
    { "shape_mix", "Mix", "SHAPE chain: How much of the shaped sound is heard against the dry track, 0 to 100%" }, // 26
    { "shape_in", "In", "SHAPE chain: The level into the four slots; the middle is as it comes" }, // 27
    { "shape_out", "Out", "SHAPE chain: The level out of the four slots; the middle is as it leaves" }, // 28
    { "shape_auto", "Auto", "SHAPE chain: How much the level out is matched to the level in, 0 to 100%, so that drive is heard as colour rather than loudness" }, // 29
    { "shape_m1", "M1", "SHAPE chain: Macro 1: turns every slot knob given to it at once, 0 to 100%" }, // 30
    { "shape_m2", "M2", "SHAPE chain: Macro 2: turns every slot knob given to it at once, 0 to 100%" }, // 31
    { "shape_m3", "M3", "SHAPE chain: Macro 3: turns every slot knob given to it at once, 0 to 100%" }, // 32
    { "shape_m4", "M4", "SHAPE chain: Macro 4: turns every slot knob given to it at once, 0 to 100%" }, // 33
    { "shape_order", "Order", "SHAPE chain: Where each slot runs: a permutation of A to D, 0 to 23, 0 is A B C D" }, // 34
    { "shape_a_type", "Algo", "SHAPE slot A: Which effect runs in the slot: DIMENSION to IMAGE, or EMPTY for none" }, // 35
    { "shape_a_on", "On", "SHAPE slot A: Runs the slot; off, the sound passes it untouched" }, // 36
    { "shape_a_joint", "Joint", "SHAPE slot A: PARALLEL: the slot works beside the slot before it, on the same input, instead of after it" }, // 37
    { "shape_a_1", "M1", "SHAPE slot A: The module's first knob, named by the effect in the slot, 0 to 100%" }, // 38
    { "shape_a_2", "M2", "SHAPE slot A: The module's second knob, named by the effect in the slot, 0 to 100%" }, // 39
    { "shape_a_3", "M3", "SHAPE slot A: The module's third knob, named by the effect in the slot, 0 to 100%" }, // 40
    { "shape_a_4", "M4", "SHAPE slot A: The module's fourth knob, named by the effect in the slot, 0 to 100%" }, // 41
    { "shape_a_5", "M5", "SHAPE slot A: The module's fifth knob, named by the effect in the slot, 0 to 100%" }, // 42
    { "shape_a_6", "M6", "SHAPE slot A: The module's sixth knob, named by the effect in the slot, 0 to 100%" }, // 43
    { "shape_a_7", "M7", "SHAPE slot A: The module's seventh knob, named by the effect in the slot, 0 to 100%" }, // 44
    { "shape_a_mix", "Mix", "SHAPE slot A: How much of the slot's effect is heard against what enters the slot, 0 to 100%" }, // 45
    { "shape_a_b1", "B1", "SHAPE slot A: Knob 1 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 46
    { "shape_a_b2", "B2", "SHAPE slot A: Knob 2 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 47
    { "shape_a_b3", "B3", "SHAPE slot A: Knob 3 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 48
    { "shape_a_b4", "B4", "SHAPE slot A: Knob 4 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 49
    { "shape_a_b5", "B5", "SHAPE slot A: Knob 5 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 50
    { "shape_a_b6", "B6", "SHAPE slot A: Knob 6 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 51
    { "shape_a_b7", "B7", "SHAPE slot A: Knob 7 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 52
    { "shape_a_b8", "B8", "SHAPE slot A: Knob 8 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 53
    { "shape_a_x1", "X1", "SHAPE slot A: The module's first switch, named by the effect in the slot" }, // 54
    { "shape_a_x2", "X2", "SHAPE slot A: The module's second switch, named by the effect in the slot" }, // 55
    { "shape_b_type", "Algo", "SHAPE slot B: Which effect runs in the slot: DIMENSION to IMAGE, or EMPTY for none" }, // 56
    { "shape_b_on", "On", "SHAPE slot B: Runs the slot; off, the sound passes it untouched" }, // 57
    { "shape_b_joint", "Joint", "SHAPE slot B: PARALLEL: the slot works beside the slot before it, on the same input, instead of after it" }, // 58
    { "shape_b_1", "M1", "SHAPE slot B: The module's first knob, named by the effect in the slot, 0 to 100%" }, // 59
    { "shape_b_2", "M2", "SHAPE slot B: The module's second knob, named by the effect in the slot, 0 to 100%" }, // 60
    { "shape_b_3", "M3", "SHAPE slot B: The module's third knob, named by the effect in the slot, 0 to 100%" }, // 61
    { "shape_b_4", "M4", "SHAPE slot B: The module's fourth knob, named by the effect in the slot, 0 to 100%" }, // 62
    { "shape_b_5", "M5", "SHAPE slot B: The module's fifth knob, named by the effect in the slot, 0 to 100%" }, // 63
    { "shape_b_6", "M6", "SHAPE slot B: The module's sixth knob, named by the effect in the slot, 0 to 100%" }, // 64
    { "shape_b_7", "M7", "SHAPE slot B: The module's seventh knob, named by the effect in the slot, 0 to 100%" }, // 65
    { "shape_b_mix", "Mix", "SHAPE slot B: How much of the slot's effect is heard against what enters the slot, 0 to 100%" }, // 66
    { "shape_b_b1", "B1", "SHAPE slot B: Knob 1 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 67
    { "shape_b_b2", "B2", "SHAPE slot B: Knob 2 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 68
    { "shape_b_b3", "B3", "SHAPE slot B: Knob 3 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 69
    { "shape_b_b4", "B4", "SHAPE slot B: Knob 4 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 70
    { "shape_b_b5", "B5", "SHAPE slot B: Knob 5 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 71
    { "shape_b_b6", "B6", "SHAPE slot B: Knob 6 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 72
    { "shape_b_b7", "B7", "SHAPE slot B: Knob 7 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 73
    { "shape_b_b8", "B8", "SHAPE slot B: Knob 8 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 74
    { "shape_b_x1", "X1", "SHAPE slot B: The module's first switch, named by the effect in the slot" }, // 75
    { "shape_b_x2", "X2", "SHAPE slot B: The module's second switch, named by the effect in the slot" }, // 76
    { "shape_c_type", "Algo", "SHAPE slot C: Which effect runs in the slot: DIMENSION to IMAGE, or EMPTY for none" }, // 77
    { "shape_c_on", "On", "SHAPE slot C: Runs the slot; off, the sound passes it untouched" }, // 78
    { "shape_c_joint", "Joint", "SHAPE slot C: PARALLEL: the slot works beside the slot before it, on the same input, instead of after it" }, // 79
    { "shape_c_1", "M1", "SHAPE slot C: The module's first knob, named by the effect in the slot, 0 to 100%" }, // 80
    { "shape_c_2", "M2", "SHAPE slot C: The module's second knob, named by the effect in the slot, 0 to 100%" }, // 81
    { "shape_c_3", "M3", "SHAPE slot C: The module's third knob, named by the effect in the slot, 0 to 100%" }, // 82
    { "shape_c_4", "M4", "SHAPE slot C: The module's fourth knob, named by the effect in the slot, 0 to 100%" }, // 83
    { "shape_c_5", "M5", "SHAPE slot C: The module's fifth knob, named by the effect in the slot, 0 to 100%" }, // 84
    { "shape_c_6", "M6", "SHAPE slot C: The module's sixth knob, named by the effect in the slot, 0 to 100%" }, // 85
    { "shape_c_7", "M7", "SHAPE slot C: The module's seventh knob, named by the effect in the slot, 0 to 100%" }, // 86
    { "shape_c_mix", "Mix", "SHAPE slot C: How much of the slot's effect is heard against what enters the slot, 0 to 100%" }, // 87
    { "shape_c_b1", "B1", "SHAPE slot C: Knob 1 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 88
    { "shape_c_b2", "B2", "SHAPE slot C: Knob 2 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 89
    { "shape_c_b3", "B3", "SHAPE slot C: Knob 3 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 90
    { "shape_c_b4", "B4", "SHAPE slot C: Knob 4 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 91
    { "shape_c_b5", "B5", "SHAPE slot C: Knob 5 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 92
    { "shape_c_b6", "B6", "SHAPE slot C: Knob 6 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 93
    { "shape_c_b7", "B7", "SHAPE slot C: Knob 7 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 94
    { "shape_c_b8", "B8", "SHAPE slot C: Knob 8 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 95
    { "shape_c_x1", "X1", "SHAPE slot C: The module's first switch, named by the effect in the slot" }, // 96
    { "shape_c_x2", "X2", "SHAPE slot C: The module's second switch, named by the effect in the slot" }, // 97
    { "shape_d_type", "Algo", "SHAPE slot D: Which effect runs in the slot: DIMENSION to IMAGE, or EMPTY for none" }, // 98
    { "shape_d_on", "On", "SHAPE slot D: Runs the slot; off, the sound passes it untouched" }, // 99
    { "shape_d_joint", "Joint", "SHAPE slot D: PARALLEL: the slot works beside the slot before it, on the same input, instead of after it" }, // 100
    { "shape_d_1", "M1", "SHAPE slot D: The module's first knob, named by the effect in the slot, 0 to 100%" }, // 101
    { "shape_d_2", "M2", "SHAPE slot D: The module's second knob, named by the effect in the slot, 0 to 100%" }, // 102
    { "shape_d_3", "M3", "SHAPE slot D: The module's third knob, named by the effect in the slot, 0 to 100%" }, // 103
    { "shape_d_4", "M4", "SHAPE slot D: The module's fourth knob, named by the effect in the slot, 0 to 100%" }, // 104
    { "shape_d_5", "M5", "SHAPE slot D: The module's fifth knob, named by the effect in the slot, 0 to 100%" }, // 105
    { "shape_d_6", "M6", "SHAPE slot D: The module's sixth knob, named by the effect in the slot, 0 to 100%" }, // 106
    { "shape_d_7", "M7", "SHAPE slot D: The module's seventh knob, named by the effect in the slot, 0 to 100%" }, // 107
    { "shape_d_mix", "Mix", "SHAPE slot D: How much of the slot's effect is heard against what enters the slot, 0 to 100%" }, // 108
    { "shape_d_b1", "B1", "SHAPE slot D: Knob 1 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 109
    { "shape_d_b2", "B2", "SHAPE slot D: Knob 2 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 110
    { "shape_d_b3", "B3", "SHAPE slot D: Knob 3 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 111
    { "shape_d_b4", "B4", "SHAPE slot D: Knob 4 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 112
    { "shape_d_b5", "B5", "SHAPE slot D: Knob 5 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 113
    { "shape_d_b6", "B6", "SHAPE slot D: Knob 6 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 114
    { "shape_d_b7", "B7", "SHAPE slot D: Knob 7 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 115
    { "shape_d_b8", "B8", "SHAPE slot D: Knob 8 of the module's second panel, named by the effect in the slot, 0 to 100%" }, // 116
    { "shape_d_x1", "X1", "SHAPE slot D: The module's first switch, named by the effect in the slot" }, // 117
    { "shape_d_x2", "X2", "SHAPE slot D: The module's second switch, named by the effect in the slot" }, // 118
    { "filter_model", "Model", "Which filter: OFF, SLITHER, TWIN, CROSS, CASCADE, HOLLOW, FORMANT, PHASE, SPIRAL, DUAL or FILTER" }, // 119
    { "filter_1", "F1", "The filter's first knob: the cutoff, 0 to 100%; on DUAL and FILTER the cutoff of filter one" }, // 120
    { "filter_2", "F2", "The filter's second knob: the resonance, 0 to 100%; on DUAL and FILTER the resonance of filter one" }, // 121
    { "filter_3", "F3", "The filter's third knob, named by the model; on DUAL and FILTER the mode of filter one" }, // 122
    { "filter_4", "F4", "The filter's fourth knob, named by the model; on DUAL and FILTER the drive of filter one" }, // 123
    { "filter_tension", "Tensn", "TENSION of the single filters, 0 to 100%; on DUAL and FILTER the cutoff of filter two" }, // 124
    { "filter_drive", "Drive", "How hard the single filters are driven, 0 to 100%; on DUAL and FILTER the resonance of filter two" }, // 125
    { "filter_env", "Env", "How far each hit's envelope moves the cutoff of the single filters; on DUAL and FILTER the mode of filter two" }, // 126
    { "filter_motion", "Motion", "How much the single filters move by themselves, 0 to 100%; on DUAL and FILTER the drive of filter two" }, // 127
    { "fin_hpf", "HPF", "FINISH: Takes the bottom off, 20 Hz to 1 kHz, with a slight lift at the corner so it tightens rather than thins. Fully down is out of the path" }, // 128
    { "fin_drive", "Drive", "FINISH: How much colour, 0 to 100%. The first quarter blends it in underneath; beyond, it drives harder, matched in loudness" }, // 129
    { "fin_drive_type", "Type", "FINISH: Which colour, a sweep from gentle to hard: SILK TAPE VALVE DESK IRON DENSE HEAD CLIP, each blending into the next" }, // 130
    { "fin_eq_gain", "EQ Gain", "FINISH: The EQ band, boost or cut, 15 dB either way. The middle is exactly nothing" }, // 131
    { "fin_eq_freq", "EQ Freq", "FINISH: Where the EQ band is, 30 Hz to 16 kHz" }, // 132
    { "fin_eq_q", "EQ Q", "FINISH: How wide the EQ band is. It narrows by itself as it cuts harder, so a boost stays broad and a cut can be narrow" }, // 133
    { "fin_comp", "Comp", "FINISH: How much the track is compressed, 0 to 100%: threshold down and ratio up together, with the level made up. Fully down is none" }, // 134
    { "fin_volume", "Volume", "FINISH: The level the track leaves at. Four fifths up is as it came in; the top is 6 dB more" }, // 135
    { "sample_tune", "Tune", "SAMPLE: The sample's pitch, two octaves either way in semitones; the middle (64) plays it as recorded" }, // 136
    { "sample_start", "Strt", "SAMPLE: Where in the sample playing starts, 0 (its beginning) to 127 (its end)" }, // 137
    { "sample_length", "Len", "SAMPLE: How much of the sample plays from the start, 0 to 127; 127 plays it to its end" }, // 138
    { "sample_first", "Atk", "SAMPLE: How slowly each hit of the sample fades in, 0 to 127; 0 starts at once" }, // 139
    { "sample_grain", "Grn", "SAMPLE: The size of the grains in the grain modes, 0 to 127; the middle is the usual size" }, // 140
    { "sample_spray", "Scat", "SAMPLE: How far grains and slices scatter from their place, 0 to 127; 0 keeps them in order" }, // 141
    { "sample_decay", "Decy", "SAMPLE: How long each hit of the sample sounds, 0 to 127; 127 lets it ring out" }, // 142
    { "sample_select", "Smpl", "SAMPLE: Which sample of the project's pool the layer plays, 0 to 127" }, // 143
    { "stage_motion", "Motion", "Puts the MOTION stage in the track's path; off, the sound passes it untouched" }, // 144
    { "stage_shape", "Shape", "Puts the SHAPE chain in the track's path; off, the sound passes it untouched" }, // 145
    { "stage_filter", "Filter", "Puts the FILTER stage in the track's path; off, the sound passes it untouched" }, // 146
    { "stage_finish", "Finish", "Puts the FINISH stage in the track's path; off, the sound passes it untouched" }, // 147
    { "delay_b1", "Dly B1", "Knob 1 of the delay's second panel, named by the selected delay (the SPECTRAL delay's second panel), 0 to 100%" }, // 148
    { "delay_b2", "Dly B2", "Knob 2 of the delay's second panel, named by the selected delay (the SPECTRAL delay's second panel), 0 to 100%" }, // 149
    { "delay_b3", "Dly B3", "Knob 3 of the delay's second panel, named by the selected delay (the SPECTRAL delay's second panel), 0 to 100%" }, // 150
    { "delay_b4", "Dly B4", "Knob 4 of the delay's second panel, named by the selected delay (the SPECTRAL delay's second panel), 0 to 100%" }, // 151
    { "delay_b5", "Dly B5", "Knob 5 of the delay's second panel, named by the selected delay (the SPECTRAL delay's second panel), 0 to 100%" }, // 152
    { "delay_b6", "Dly B6", "Knob 6 of the delay's second panel, named by the selected delay (the SPECTRAL delay's second panel), 0 to 100%" }, // 153
    { "delay_b7", "Dly B7", "Knob 7 of the delay's second panel, named by the selected delay (the SPECTRAL delay's second panel), 0 to 100%" }, // 154
    { "delay_b8", "Dly B8", "Knob 8 of the delay's second panel, named by the selected delay (the SPECTRAL delay's second panel), 0 to 100%" }, // 155
    { "reverb_b1", "Rev B1", "Knob 1 of the reverb's second panel, named by the selected reverb (the SPECTRAL reverb's second panel), 0 to 100%" }, // 156
    { "reverb_b2", "Rev B2", "Knob 2 of the reverb's second panel, named by the selected reverb (the SPECTRAL reverb's second panel), 0 to 100%" }, // 157
    { "reverb_b3", "Rev B3", "Knob 3 of the reverb's second panel, named by the selected reverb (the SPECTRAL reverb's second panel), 0 to 100%" }, // 158
    { "reverb_b4", "Rev B4", "Knob 4 of the reverb's second panel, named by the selected reverb (the SPECTRAL reverb's second panel), 0 to 100%" }, // 159
    { "reverb_b5", "Rev B5", "Knob 5 of the reverb's second panel, named by the selected reverb (the SPECTRAL reverb's second panel), 0 to 100%" }, // 160
    { "reverb_b6", "Rev B6", "Knob 6 of the reverb's second panel, named by the selected reverb (the SPECTRAL reverb's second panel), 0 to 100%" }, // 161
    { "reverb_b7", "Rev B7", "Knob 7 of the reverb's second panel, named by the selected reverb (the SPECTRAL reverb's second panel), 0 to 100%" }, // 162
    { "reverb_b8", "Rev B8", "Knob 8 of the reverb's second panel, named by the selected reverb (the SPECTRAL reverb's second panel), 0 to 100%" }, // 163
    { "fin_sc", "SC", "FINISH: What the compressor listens to: OFF is this track, T1 to T8 that track -- a kick ducking a pad" }, // 164
    { "fin_comp_type", "Type", "FINISH: Which compressor: GLUE PUNCH LEVEL GRAB THICK SNAP MB PUMP -- or SPACE, which cuts only the bands where SC's track is playing" }, // 165
    { "fin_attack", "Attack", "FINISH: How soon the compressor takes hold, in the compressor's own range" }, // 166
    { "fin_release", "Releas", "FINISH: How soon the compressor lets go, in its own range. At the top, AUTO: quick after a hit, slow through what is held" }, // 167
    { "fin_character", "Charac", "FINISH: The compressor's personality: its knee, what it listens for, how it remembers, 0 to 100%" }, // 168
    { "fin_limit", "Limit", "FINISH: Peaks held under a ceiling, 0 to 100%: nothing, then a safety net, then loudness" }, // 169
    { "fin_transient", "Trans", "FINISH: The attack of every hit, up to 12 dB louder or quieter. The middle is nothing" }, // 170
    { "fin_sustain", "Sustn", "FINISH: What follows the attack, held up or taken down by as much as 12 dB. The middle is nothing" }, // 171
    { "finish_eq_model", "", "Unused" }, // 172
    { "finish_freq", "", "Unused" }, // 173
    { "finish_gain", "", "Unused" }, // 174
    { "finish_q", "", "Unused" }, // 175
    { "finish_low_cut", "", "Unused" }, // 176
    { "finish_tilt", "", "Unused" }, // 177
    { "finish_limit", "", "Unused" }, // 178
    { "finish_volume", "", "Unused" }, // 179
    { "filter_b1", "Route", "DUAL, second panel: how the two filters are joined, from one after the other to side by side" }, // 180
    { "filter_b2", "F1 Env", "DUAL, second panel: how far the envelope moves filter one's cutoff, down or up; the middle is none" }, // 181
    { "filter_b3", "F1 Time", "DUAL, second panel: how long filter one's envelope takes, 0 to 100%" }, // 182
    { "filter_b4", "F2 Env", "DUAL, second panel: how far the envelope moves filter two's cutoff, down or up; the middle is none" }, // 183
    { "filter_b5", "F2 Time", "DUAL, second panel: how long filter two's envelope takes, 0 to 100%" }, // 184
    { "filter_b6", "Spread", "DUAL, second panel: how far the left and right cutoffs are drawn apart, 0 to 100%" }, // 185
    { "filter_b7", "Motion", "DUAL, second panel: how much the cutoffs wander by themselves, 0 to 100%" }, // 186
    { "filter_b8", "Link", "DUAL, second panel: how closely filter two's cutoff follows filter one's, 0 to 100%" }, // 187
    { "filter_c1", "F1 Model", "DUAL, third panel: the circuit of filter one" }, // 188
    { "filter_c2", "F1 Att", "DUAL, third panel: the attack of filter one's envelope, 0 to 100%" }, // 189
    { "filter_c3", "F1 Hold", "DUAL, third panel: how long filter one's envelope holds at its peak, 0 to 100%" }, // 190
    { "filter_c4", "F1 Dec", "DUAL, third panel: the decay of filter one's envelope, 0 to 100%" }, // 191
    { "filter_c5", "F2 Model", "DUAL, third panel: the circuit of filter two" }, // 192
    { "filter_c6", "F2 Att", "DUAL, third panel: the attack of filter two's envelope, 0 to 100%" }, // 193
    { "filter_c7", "F2 Hold", "DUAL, third panel: how long filter two's envelope holds at its peak, 0 to 100%" }, // 194
    { "filter_c8", "F2 Dec", "DUAL, third panel: the decay of filter two's envelope, 0 to 100%" }, // 195
    { "mix_level", "Level", "The track's level in the mix, after everything, -60 dB to +6 dB. Fully down is off" }, // 196
    { "energy", "Energy", "How hard the track plays, -100 to 100: its sound leans calmer below 0 and wilder above; 0 is as set" }, // 197
    { "sample_play", "Mode", "SAMPLE: How the sample plays: FWD, REV, LOOP, PONG, SLICE, CLOUD, STRCH, SCRUB, SHMR or SMEAR" }, // 198
    { "mix_pan", "Pan", "Retired: the mixer's pan, now COMBINE's SYN PAN and SMP PAN. Kept so a host finds it; it does nothing" }, // 199
    { "filter_d1", "Orbit", "DUAL, fourth panel: how fast filter two circles around filter one, 0 to 100%" }, // 200
    { "filter_d2", "Depth", "DUAL, fourth panel: how far filter two swings around filter one, 0 to 100%; fully down it stays put" }, // 201
    { "filter_d3", "Shape", "DUAL, fourth panel: the shape of the orbit's swing, from smooth to stepped" }, // 202
    { "filter_d4", "Phase", "DUAL, fourth panel: where in its cycle the orbit starts, 0 to 100% of a turn" }, // 203
    { "filter_d5", "F D5", "Not used: the fourth panel shows ACID in this place" }, // 204
    { "filter_d6", "F D6", "Not used: the fourth panel shows SPD SHIFT in this place" }, // 205
    { "filter_d7", "F D7", "Not used: the fourth panel shows FM DEPTH in this place" }, // 206
    { "filter_d8", "Level", "DUAL, fourth panel: the level out of the filter, 0 to 100%" }, // 207
    { "layer_in", "In", "How much of this track the mask layers take in, 0 to 100%" }, // 208
    { "layer_ghost", "Ghost", "How much of the mask layers' sound comes back on this track, 0 to 100%" }, // 209
    { "layer_mask", "Amount", "How deeply the mask layers carve into this track, 0 to 100%" }, // 210
    { "layer_send", "Send", "How much of this track goes into the mask rack's effects, 0 to 100%" }, // 211
    { "delay_c1", "Dly C1", "Knob 1 of the delay's third panel, named by the selected delay (DRONEFIELD's third panel), 0 to 100%" }, // 212
    { "delay_c2", "Dly C2", "Knob 2 of the delay's third panel, named by the selected delay (DRONEFIELD's third panel), 0 to 100%" }, // 213
    { "delay_c3", "Dly C3", "Knob 3 of the delay's third panel, named by the selected delay (DRONEFIELD's third panel), 0 to 100%" }, // 214
    { "delay_c4", "Dly C4", "Knob 4 of the delay's third panel, named by the selected delay (DRONEFIELD's third panel), 0 to 100%" }, // 215
    { "delay_c5", "Dly C5", "Knob 5 of the delay's third panel, named by the selected delay (DRONEFIELD's third panel), 0 to 100%" }, // 216
    { "delay_c6", "Dly C6", "Knob 6 of the delay's third panel, named by the selected delay (DRONEFIELD's third panel), 0 to 100%" }, // 217
    { "delay_c7", "Dly C7", "Knob 7 of the delay's third panel, named by the selected delay (DRONEFIELD's third panel), 0 to 100%" }, // 218
    { "delay_c8", "Dly C8", "Knob 8 of the delay's third panel, named by the selected delay (DRONEFIELD's third panel), 0 to 100%" }, // 219
    { "multishape_0_harmonics", "SPILL", "MB DRIVE: SPILL, how much of what the drive adds spills over from band to band, 0 to 100%" }, // 220
    { "multishape_0_model", "LO COL", "MB DRIVE: the colour of the low band, one of the drive's ten characters" }, // 221
    { "multishape_0_drive", "LOW", "MB DRIVE: how hard the low band is driven, 0 dB to 24 dB" }, // 222
    { "multishape_0_shape", "CURVE", "MB DRIVE: CURVE, the shape of the drive of every band, from soft to hard, 0 to 100%" }, // 223
    { "multishape_0_bias", "BIAS", "MULTISHAPE band 1: bias" }, // 224
    { "multishape_0_tone", "TONE", "MB DRIVE: TONE, dark to bright into the drive, -100% to 100%; the middle is neutral" }, // 225
    { "multishape_0_mix", "BAND MIX", "MULTISHAPE band 1: band mix" }, // 226
    { "multishape_0_level", "LO LVL", "MB DRIVE: the level of the low band after the drive, -24 dB to +12 dB; the middle is as it was" }, // 227
    { "multishape_0_sample", "SAMPLE", "MULTISHAPE band 1: sample" }, // 228
    { "multishape_0_conv_mix", "CONV MIX", "MULTISHAPE band 1: conv mix" }, // 229
    { "multishape_0_size", "SIZE", "MULTISHAPE band 1: size" }, // 230
    { "multishape_0_start", "START", "MULTISHAPE band 1: start" }, // 231
    { "multishape_0_length", "LENGTH", "MULTISHAPE band 1: length" }, // 232
    { "multishape_0_attack", "ATTACK", "MULTISHAPE band 1: attack" }, // 233
    { "multishape_0_decay", "DECAY", "MULTISHAPE band 1: decay" }, // 234
    { "multishape_0_width", "WIDTH", "MULTISHAPE band 1: width" }, // 235
    { "multishape_0_lowcut", "LOWCUT", "MULTISHAPE band 1: lowcut" }, // 236
    { "multishape_0_highcut", "HIGHCUT", "MULTISHAPE band 1: highcut" }, // 237
    { "multishape_0_route", "ROUTE", "MULTISHAPE band 1: route" }, // 238
    { "multishape_0_duck", "DUCK", "MULTISHAPE band 1: duck" }, // 239
    { "multishape_0_reverse", "REVERSE", "MULTISHAPE band 1: reverse" }, // 240
    { "multishape_1_harmonics", "HARMONICS", "MULTISHAPE band 2: harmonics" }, // 241
    { "multishape_1_model", "MD COL", "MB DRIVE: the colour of the middle band, one of the drive's ten characters" }, // 242
    { "multishape_1_drive", "MID", "MB DRIVE: how hard the middle band is driven, 0 dB to 24 dB" }, // 243
    { "multishape_1_shape", "SHAPE", "MULTISHAPE band 2: shape" }, // 244
    { "multishape_1_bias", "BIAS", "MULTISHAPE band 2: bias" }, // 245
    { "multishape_1_tone", "TONE", "MULTISHAPE band 2: tone" }, // 246
    { "multishape_1_mix", "BAND MIX", "MULTISHAPE band 2: band mix" }, // 247
    { "multishape_1_level", "MD LVL", "MB DRIVE: the level of the middle band after the drive, -24 dB to +12 dB; the middle is as it was" }, // 248
    { "multishape_1_sample", "SAMPLE", "MULTISHAPE band 2: sample" }, // 249
    { "multishape_1_conv_mix", "CONV MIX", "MULTISHAPE band 2: conv mix" }, // 250
    { "multishape_1_size", "SIZE", "MULTISHAPE band 2: size" }, // 251
    { "multishape_1_start", "START", "MULTISHAPE band 2: start" }, // 252
    { "multishape_1_length", "LENGTH", "MULTISHAPE band 2: length" }, // 253
    { "multishape_1_attack", "ATTACK", "MULTISHAPE band 2: attack" }, // 254
    { "multishape_1_decay", "DECAY", "MULTISHAPE band 2: decay" }, // 255
    { "multishape_1_width", "WIDTH", "MULTISHAPE band 2: width" }, // 256
    { "multishape_1_lowcut", "LOWCUT", "MULTISHAPE band 2: lowcut" }, // 257
    { "multishape_1_highcut", "HIGHCUT", "MULTISHAPE band 2: highcut" }, // 258
    { "multishape_1_route", "ROUTE", "MULTISHAPE band 2: route" }, // 259
    { "multishape_1_duck", "DUCK", "MULTISHAPE band 2: duck" }, // 260
    { "multishape_1_reverse", "REVERSE", "MULTISHAPE band 2: reverse" }, // 261
    { "multishape_2_harmonics", "HARMONICS", "MULTISHAPE band 3: harmonics" }, // 262
    { "multishape_2_model", "HI COL", "MB DRIVE: the colour of the high band, one of the drive's ten characters" }, // 263
    { "multishape_2_drive", "HIGH", "MB DRIVE: how hard the high band is driven, 0 dB to 24 dB" }, // 264
    { "multishape_2_shape", "SHAPE", "MULTISHAPE band 3: shape" }, // 265
    { "multishape_2_bias", "BIAS", "MULTISHAPE band 3: bias" }, // 266
    { "multishape_2_tone", "TONE", "MULTISHAPE band 3: tone" }, // 267
    { "multishape_2_mix", "BAND MIX", "MULTISHAPE band 3: band mix" }, // 268
    { "multishape_2_level", "HI LVL", "MB DRIVE: the level of the high band after the drive, -24 dB to +12 dB; the middle is as it was" }, // 269
    { "multishape_2_sample", "SAMPLE", "MULTISHAPE band 3: sample" }, // 270
    { "multishape_2_conv_mix", "CONV MIX", "MULTISHAPE band 3: conv mix" }, // 271
    { "multishape_2_size", "SIZE", "MULTISHAPE band 3: size" }, // 272
    { "multishape_2_start", "START", "MULTISHAPE band 3: start" }, // 273
    { "multishape_2_length", "LENGTH", "MULTISHAPE band 3: length" }, // 274
    { "multishape_2_attack", "ATTACK", "MULTISHAPE band 3: attack" }, // 275
    { "multishape_2_decay", "DECAY", "MULTISHAPE band 3: decay" }, // 276
    { "multishape_2_width", "WIDTH", "MULTISHAPE band 3: width" }, // 277
    { "multishape_2_lowcut", "LOWCUT", "MULTISHAPE band 3: lowcut" }, // 278
    { "multishape_2_highcut", "HIGHCUT", "MULTISHAPE band 3: highcut" }, // 279
    { "multishape_2_route", "ROUTE", "MULTISHAPE band 3: route" }, // 280
    { "multishape_2_duck", "DUCK", "MULTISHAPE band 3: duck" }, // 281
    { "multishape_2_reverse", "REVERSE", "MULTISHAPE band 3: reverse" }, // 282
    { "multishape_mix", "MIX", "MB DRIVE: how much of the driven sound is heard against the dry, 0 to 100%" }, // 283
    { "multishape_low", "LOW X", "MB DRIVE: the crossover between the low and the middle band, 20 Hz to 20 kHz" }, // 284
    { "multishape_high", "HIGH X", "MB DRIVE: the crossover between the middle and the high band, 20 Hz to 20 kHz" }, // 285
    { "multishape_output", "OUTPUT", "MB DRIVE: the level after the drive, -24 dB to +12 dB; the middle is as it was" }, // 286
    { "convolve_mix", "MIX", "CONVOLVE: how much of the convolved sound is heard against the dry, 0 to 100%" }, // 287
    { "convolve_a", "A", "CONVOLVE: the sample that makes response A: NONE, a sample of the pool (1 to 125) or BODY (126); 127 takes the first sample the pool has" }, // 288
    { "convolve_b", "B", "CONVOLVE: the sample that makes response B: NONE, a sample of the pool (1 to 125) or BODY (126); 127 takes the first sample the pool has" }, // 289
    { "convolve_morph", "MORPH", "CONVOLVE: response A against response B, 0 to 100%" }, // 290
    { "convolve_size", "SIZE", "CONVOLVE: how far the responses are stretched, 0 to 100%" }, // 291
    { "convolve_lowcut", "LOWCUT", "CONVOLVE: takes the bottom off the convolved sound, 0 to 100%; fully down is off" }, // 292
    { "convolve_highcut", "HIGHCUT", "CONVOLVE: takes the top off the convolved sound, 0 to 100%; fully up is off" }, // 293
    { "convolve_output", "OUTPUT", "CONVOLVE: the level of the convolved sound, 0 to 100%" }, // 294
    { "convolve_a_start", "A STRT", "CONVOLVE: where in sample A its response begins, 0 to 100% of the sample" }, // 295
    { "convolve_a_length", "A LEN", "CONVOLVE: how much of sample A the response takes, 0 to 100%" }, // 296
    { "convolve_a_decay", "A DCAY", "CONVOLVE: how soon response A fades away, 0 to 100%" }, // 297
    { "convolve_b_start", "B STRT", "CONVOLVE: where in sample B its response begins, 0 to 100% of the sample" }, // 298
    { "convolve_b_length", "B LEN", "CONVOLVE: how much of sample B the response takes, 0 to 100%" }, // 299
    { "convolve_b_decay", "B DCAY", "CONVOLVE: how soon response B fades away, 0 to 100%" }, // 300
    { "convolve_duck", "DUCK", "CONVOLVE: how far the convolved sound dips while the dry sound plays, 0 to 100%" }, // 301
    { "convolve_width", "WIDTH", "CONVOLVE: how wide the convolved sound is, from mono to wide, 0 to 100%" }, // 302
    { "convolve_a_reverse", "A REV", "CONVOLVE: plays response A backwards, ON or OFF" }, // 303
    { "convolve_b_reverse", "B REV", "CONVOLVE: plays response B backwards, ON or OFF" }, // 304
    { "filter_acid", "ACID", "FILTER, fourth panel: how strongly accented and sliding notes push the cutoff, 0 to 100%" }, // 305
    { "fin_width", "Width", "FINISH: How wide above MONO's corner: 0% is mono, the middle as it is, 200% the side twice as loud" }, // 306
    { "fin_mono", "Mono", "FINISH: Mono below this corner, 40 Hz to 500 Hz: the side taken away under it. Fully down is off" }, // 307
    { "reverb_lowcut", "LowCut", "Takes the bottom off what is sent to the reverb, 30 Hz to 800 Hz: the dry keeps its lows and the tail has none. Fully down is off" }, // 308
    { "fin_eq2_gain", "Eq2 Gain", "FINISH: A second EQ band after the first: boost or cut, 15 dB either way. The middle is nothing" }, // 309
    { "fin_eq2_freq", "Eq2 Freq", "FINISH: Where the second EQ band is, 30 Hz to 16 kHz" }, // 310
    { "fin_eq2_q", "Eq2 Q", "FINISH: How wide the second EQ band is; on a shelf, how sharply it bends" }, // 311
    { "fin_eq2_type", "Eq2 Type", "FINISH: What the second EQ band is: BELL, LO SHLF (a low shelf) or HI SHLF (a high shelf)" }, // 312
    { "fin_hpf_slope", "Hpf Slp", "FINISH: How steep HPF is: 12, 24 or 48 dB an octave" }, // 313
    { "fin_duck_rate", "Duck Rate", "FINISH: The grid the duck is on, counted from the song's start: 1/16 to 1/1" }, // 314
    { "fin_duck_depth", "Duck Depth", "FINISH: How far the level goes down about every grid point, 0 dB to 30 dB. Fully down is off" }, // 315
    { "fin_duck_lead", "Duck Lead", "FINISH: How long before the grid point the level starts down, 0 ms to 250 ms" }, // 316
    { "fin_duck_hold", "Duck Hold", "FINISH: Where the bottom of the duck is after the grid point, 0 to half a period" }, // 317
    { "fin_duck_rise", "Duck Rise", "FINISH: How long the way back up takes, up to a whole period: quickly at first, then slowly" }, // 318
    { "delay_side", "Side", "DELAY's SIDES panel: the second line's own division, so a ping-pong can go 3/16 one way and 5/16 the other. SAME is TIME on both" }, // 319
    { "filter_lfo_shift", "Spd Shift", "DUAL, fourth panel: every FAST LFO on this filter faster or slower together, 48 semitones either way; the middle is no shift" }, // 320
    { "filter_lfo_depth", "FM Depth", "DUAL, fourth panel: every FM depth on this filter deeper or shallower together, 0 % to 200 %; the middle (100 %) is as set" }, // 321
    { "reverb_bleed", "Rev Bleed", "How much of the other tracks' reverb sends this track's reverb also takes in, -40 dB to 0 dB. Fully down is off" }, // 322
    { "delay_bleed", "Dly Bleed", "How much of the other tracks' delay sends this track's delay also takes in, -40 dB to 0 dB. Fully down is off" }, // 323
    { "delay_d1", "Dly D1", "DELAY's FILTER 2 panel: knob 1, named on the panel, 0 to 100%" }, // 324
    { "delay_d2", "Dly D2", "DELAY's FILTER 2 panel: knob 2, named on the panel, 0 to 100%" }, // 325
    { "delay_d3", "Dly D3", "DELAY's FILTER 2 panel: knob 3, named on the panel, 0 to 100%" }, // 326
    { "delay_d4", "Dly D4", "DELAY's FILTER 2 panel: knob 4, named on the panel, 0 to 100%" }, // 327
    { "delay_d5", "Dly D5", "DELAY's FILTER 2 panel: knob 5, named on the panel, 0 to 100%" }, // 328
    { "delay_d6", "Dly D6", "DELAY's FILTER 2 panel: knob 6, named on the panel, 0 to 100%" }, // 329
    { "delay_d7", "Dly D7", "DELAY's FILTER 2 panel: knob 7, named on the panel, 0 to 100%" }, // 330
    { "delay_d8", "Dly D8", "DELAY's FILTER 2 panel: knob 8, named on the panel, 0 to 100%" }, // 331
    { "delay_e1", "Dly E1", "DELAY's GRIT panel: knob 1, named on the panel, 0 to 100%" }, // 332
    { "delay_e2", "Dly E2", "DELAY's GRIT panel: knob 2, named on the panel, 0 to 100%" }, // 333
    { "delay_e3", "Dly E3", "DELAY's GRIT panel: knob 3, named on the panel, 0 to 100%" }, // 334
    { "delay_e4", "Dly E4", "DELAY's GRIT panel: knob 4, named on the panel, 0 to 100%" }, // 335
    { "delay_e5", "Dly E5", "DELAY's GRIT panel: knob 5, named on the panel, 0 to 100%" }, // 336
    { "delay_e6", "Dly E6", "DELAY's GRIT panel: knob 6, named on the panel, 0 to 100%" }, // 337
    { "delay_e7", "Dly E7", "DELAY's GRIT panel: knob 7, named on the panel, 0 to 100%" }, // 338
    { "delay_e8", "Dly E8", "DELAY's GRIT panel: knob 8, named on the panel, 0 to 100%" }, // 339
    { "delay_f1", "Dly F1", "DELAY's PITCH panel: knob 1, named on the panel, 0 to 100%" }, // 340
    { "delay_f2", "Dly F2", "DELAY's PITCH panel: knob 2, named on the panel, 0 to 100%" }, // 341
    { "delay_f3", "Dly F3", "DELAY's PITCH panel: knob 3, named on the panel, 0 to 100%" }, // 342
    { "delay_f4", "Dly F4", "DELAY's PITCH panel: knob 4, named on the panel, 0 to 100%" }, // 343
    { "delay_f5", "Dly F5", "DELAY's PITCH panel: knob 5, named on the panel, 0 to 100%" }, // 344
    { "delay_f6", "Dly F6", "DELAY's PITCH panel: knob 6, named on the panel, 0 to 100%" }, // 345
    { "delay_f7", "Dly F7", "DELAY's PITCH panel: knob 7, named on the panel, 0 to 100%" }, // 346
    { "delay_f8", "Dly F8", "DELAY's PITCH panel: knob 8, named on the panel, 0 to 100%" }, // 347
    { "delay_g1", "Dly G1", "DELAY's SMEAR panel: knob 1, named on the panel, 0 to 100%" }, // 348
    { "delay_g2", "Dly G2", "DELAY's SMEAR panel: knob 2, named on the panel, 0 to 100%" }, // 349
    { "delay_g3", "Dly G3", "DELAY's SMEAR panel: knob 3, named on the panel, 0 to 100%" }, // 350
    { "delay_g4", "Dly G4", "DELAY's SMEAR panel: knob 4, named on the panel, 0 to 100%" }, // 351
    { "delay_g5", "Dly G5", "DELAY's SMEAR panel: knob 5, named on the panel, 0 to 100%" }, // 352
    { "delay_g6", "Dly G6", "DELAY's SMEAR panel: knob 6, named on the panel, 0 to 100%" }, // 353
    { "delay_g7", "Dly G7", "DELAY's SMEAR panel: knob 7, named on the panel, 0 to 100%" }, // 354
    { "delay_g8", "Dly G8", "DELAY's SMEAR panel: knob 8, named on the panel, 0 to 100%" }, // 355
    { "delay_on_line", "Line On", "Puts DELAY's LINE stage in the loop; off, the repeats pass it untouched" }, // 356
    { "delay_on_f1", "F1 On", "Puts DELAY's FILTER 1 stage in the loop; off, the repeats pass it untouched" }, // 357
    { "delay_on_f2", "F2 On", "Puts DELAY's FILTER 2 stage in the loop; off, the repeats pass it untouched" }, // 358
    { "delay_on_grit", "Grit On", "Puts DELAY's GRIT stage in the loop; off, the repeats pass it untouched" }, // 359
    { "delay_on_pitch", "Pitch On", "Puts DELAY's PITCH stage in the loop; off, the repeats pass it untouched" }, // 360
    { "delay_on_smear", "Smear On", "Puts DELAY's SMEAR stage in the loop; off, the repeats pass it untouched" }, // 361
    { "filter_e1", "F1 Model", "FILTER, fifth panel: the circuit of filter one" }, // 362
    { "filter_e2", "F1 Key", "FILTER, fifth panel: how far filter one's cutoff follows the note played, 0 to 100%" }, // 363
    { "filter_e3", "F1 FM", "FILTER, fifth panel: how deeply FM SRC moves filter one's cutoff at audio rate, 0 to 100%" }, // 364
    { "filter_e4", "F2 Model", "FILTER, fifth panel: the circuit of filter two" }, // 365
    { "filter_e5", "F2 Key", "FILTER, fifth panel: how far filter two's cutoff follows the note played, 0 to 100%" }, // 366
    { "filter_e6", "F2 FM", "FILTER, fifth panel: how deeply FM SRC moves filter two's cutoff at audio rate, 0 to 100%" }, // 367
    { "filter_e7", "Route", "FILTER, fifth panel: how the two filters are joined, from one after the other to side by side" }, // 368
    { "filter_e8", "Mix", "FILTER, fifth panel: filter one against filter two where they run side by side; the middle is both alike" }, // 369
    { "filter_f1", "F1 Src", "FILTER, sixth panel: what moves filter one's cutoff" }, // 370
    { "filter_f2", "F2 Src", "FILTER, sixth panel: what moves filter two's cutoff" }, // 371
    { "filter_f3", "Rate", "FILTER, sixth panel: how fast the LFO runs, free or in divisions of the tempo" }, // 372
    { "filter_f4", "Shape", "FILTER, sixth panel: the LFO's wave" }, // 373
    { "filter_f5", "LFO>F1", "FILTER, sixth panel: how far the LFO moves filter one's cutoff, down or up; the middle is none" }, // 374
    { "filter_f6", "LFO>F2", "FILTER, sixth panel: how far the LFO moves filter two's cutoff, down or up; the middle is none" }, // 375
    { "filter_f7", "FM Src", "FILTER, sixth panel: what moves the cutoffs at audio rate for F1 FM and F2 FM" }, // 376
    { "filter_f8", "Hit", "FILTER, sixth panel: how much each hit kicks the follower, 0 to 100%" }, // 377
    { "filter_on_f1", "F1 On", "Runs FILTER's filter one; off, it is left out" }, // 378
    { "filter_on_f2", "F2 On", "Runs FILTER's filter two; off, it is left out" }, // 379
    { "filter_on_env", "Env On", "Runs FILTER's envelope stage; off, no envelope moves the cutoffs" }, // 380
    { "filter_on_mod", "Mod On", "Runs FILTER's modulation stage; off, no LFO or follower moves the cutoffs" }, // 381
    { "fin_gain_in", "Gain In", "FINISH: Gain into the rest of FINISH, -12 dB to +36 dB, right after HPF: a quiet sound brought up to where COMP, DRIVE and TRANS work" }, // 382
    { "fin_gain_auto", "Auto", "FINISH: How far toward TARGET the gain rides by itself, up to 30 dB more or 12 dB less. Fully down is off" }, // 383
    { "fin_gain_target", "Target", "FINISH: The level AUTO aims for, -36 dB to -6 dB RMS" }, // 384
    { "fin_gain_speed", "Speed", "FINISH: How quickly AUTO rides, 50 ms to 10 s. It moves only while the sound is over FLOOR" }, // 385
    { "fin_gain_upward", "Upward", "FINISH: Right, what is quiet is raised, up to 1:4; left, it is pushed down, up to 3:1. The middle is nothing" }, // 386
    { "fin_gain_floor", "Floor", "FINISH: Under this level nothing is lifted and AUTO holds, so the noise between notes stays where it was" }, // 387
    { "fin_gain_ceiling", "Ceiling", "FINISH: What GAIN adds backs off where a peak would cross this, -12 dB to 0 dB" }, // 388
    { "fin_gain_mix", "Gain Mix", "FINISH: The lifted sound against the sound as it came, in parallel, 0 to 100%" }, // 389
    { "fin_on_hpf", "Hpf On", "Runs FINISH's HPF section; off, the sound passes it untouched" }, // 390
    { "fin_on_gain", "Gain On", "Runs FINISH's GAIN section; off, the sound passes it untouched" }, // 391
    { "fin_on_trans", "Trans On", "Runs FINISH's TRANS section; off, the sound passes it untouched" }, // 392
    { "fin_on_comp", "Comp On", "Runs FINISH's COMP section; off, the sound passes it untouched" }, // 393
    { "fin_on_drive", "Drive On", "Runs FINISH's DRIVE section; off, the sound passes it untouched" }, // 394
    { "fin_on_eq", "Eq On", "Runs FINISH's EQ section; off, the sound passes it untouched" }, // 395
    { "fin_on_width", "Width On", "Runs FINISH's WIDTH section; off, the sound passes it untouched" }, // 396
    { "fin_on_limit", "Limit On", "Runs FINISH's LIMIT section; off, the sound passes it untouched" }, // 397
    { "fin_on_out", "Out On", "Runs FINISH's OUT section; off, the sound passes it untouched" }, // 398
    { "fin_on_duck", "Duck On", "Runs FINISH's DUCK section; off, the sound passes it untouched" }, // 399
    { "sample_chop", "Chop", "SAMPLE: Where SLICE cuts the sample: GRID in equal parts, HITS at the onsets found in it" }, // 400
    { "motion_type", "Module", "MOTION: Which effect runs: SPHERE, GHOST, KINTSUGI or METAMORPH" }, // 401
    { "motion_1", "Mix", "MOTION: How much of the effect is heard against the dry track, 0 to 100%" }, // 402
    { "motion_2", "K2", "MOTION: The module's first knob, named by the effect, 0 to 100%" }, // 403
    { "motion_3", "K3", "MOTION: The module's second knob, named by the effect, 0 to 100%" }, // 404
    { "motion_4", "K4", "MOTION: The module's third knob, named by the effect, 0 to 100%" }, // 405
    { "motion_5", "K5", "MOTION: The module's fourth knob, named by the effect, 0 to 100%" }, // 406
    { "motion_6", "K6", "MOTION: The module's fifth knob, named by the effect, 0 to 100%" }, // 407
    { "motion_7", "K7", "MOTION: The module's sixth knob, named by the effect, 0 to 100%" }, // 408
    { "motion_8", "K8", "MOTION: The module's seventh knob, named by the effect, 0 to 100%" }, // 409
    { "fin_eq3_gain", "Eq3 Gain", "FINISH: A third EQ band after the second: boost or cut, 15 dB either way. The middle is nothing" }, // 410
    { "fin_eq3_freq", "Eq3 Freq", "FINISH: Where the third EQ band is, 30 Hz to 16 kHz" }, // 411
    { "fin_eq3_q", "Eq3 Q", "FINISH: How wide the third EQ band is; on a shelf, how sharply it bends" }, // 412
    { "fin_eq3_type", "Eq3 Type", "FINISH: What the third EQ band is: BELL, LO SHLF or HI SHLF (a high shelf, the usual choice here)" }, // 413
    { "fin_band1_sat", "Eq1 Sat", "FINISH: Saturation of EQ band 1's own region, driven up to 24 dB. Fully down is off" }, // 414
    { "fin_band1_ms", "Eq1 M/S", "FINISH: What EQ band 1 acts on: STEREO, MID (the middle alone) or SIDE (the side alone)" }, // 415
    { "fin_band2_sat", "Eq2 Sat", "FINISH: Saturation of EQ band 2's own region, driven up to 24 dB. Fully down is off" }, // 416
    { "fin_band2_ms", "Eq2 M/S", "FINISH: What EQ band 2 acts on: STEREO, MID (the middle alone) or SIDE (the side alone)" }, // 417
    { "fin_band3_sat", "Eq3 Sat", "FINISH: Saturation of EQ band 3's own region, driven up to 24 dB. Fully down is off" }, // 418
    { "fin_band3_ms", "Eq3 M/S", "FINISH: What EQ band 3 acts on: STEREO, MID (the middle alone) or SIDE (the side alone)" }, // 419
    { "reverb_highcut", "High Cut", "Reverb SEND panel: takes the top off what the reverb takes in, 0 to 100%; fully up is open" }, // 420
    { "reverb_preplus", "Pre+", "Reverb SEND panel: more wait before the tail begins, 0 to 100%" }, // 421
    { "reverb_width", "Width", "Reverb SEND panel: how wide the tail is, from mono to wide; the middle is as the model makes it" }, // 422
    { "reverb_tilt", "Tilt", "Reverb SEND panel: the tail darker or brighter; the middle is neutral" }, // 423
    { "reverb_level", "Level", "Reverb SEND panel: the level of the tail, 0 to 100%" }, // 424
    { "reverb_b_engine", "B Engine", "Reverb BLEND panel: which second engine runs beside the first" }, // 425
    { "reverb_blend", "Blend", "Reverb BLEND panel: the first engine against the second, 0 to 100%" }, // 426
    { "reverb_route", "Route", "Reverb BLEND panel: how the two engines are joined, side by side or one into the other" }, // 427
    { "reverb_xover", "Xover", "Reverb BLEND panel: where the two engines split the sound when they share it by band" }, // 428
    { "reverb_offset", "Offset", "Reverb BLEND panel: how much later the second engine starts, 0 to 100%" }, // 429
    { "reverb_m1", "Mod Rate", "Reverb MOD panel: how fast the modulation runs, 0 to 100%" }, // 430
    { "reverb_m2", "Mod Shape", "Reverb MOD panel: the modulation's wave" }, // 431
    { "reverb_m3", "Wobble", "Reverb MOD panel: how much the tail's pitch wavers, 0 to 100%" }, // 432
    { "reverb_m4", ">Size", "Reverb MOD panel: how far the modulation moves the size; the middle is none" }, // 433
    { "reverb_m5", ">Tone", "Reverb MOD panel: how far the modulation moves the tone; the middle is none" }, // 434
    { "reverb_m6", ">Blend", "Reverb MOD panel: how far the modulation moves the blend; the middle is none" }, // 435
    { "reverb_m7", ">Pan", "Reverb MOD panel: how far the modulation moves the tail from side to side, 0 to 100%" }, // 436
    { "reverb_m8", "L/R", "Reverb MOD panel: how far apart the modulation runs on left and right, 0 to 100%" }, // 437
    { "reverb_h1", "Freeze", "Reverb HOLD panel: holds the tail as it is, without end, while it is up" }, // 438
    { "reverb_h2", "Fade", "Reverb HOLD panel: how long a held tail takes to come and go, 0 to 100%" }, // 439
    { "reverb_h3", "Layer", "Reverb HOLD panel: how much new sound is laid onto a held tail, 0 to 100%" }, // 440
    { "reverb_h4", "Duck", "Reverb HOLD panel: how far the tail dips while its source plays, 0 to 100%" }, // 441
    { "reverb_h5", "Attack", "Reverb HOLD panel: how quickly the duck takes hold, 0 to 100%" }, // 442
    { "reverb_h6", "Release", "Reverb HOLD panel: how quickly the tail comes back after the duck, 0 to 100%" }, // 443
    { "reverb_h7", "Source", "Reverb HOLD panel: what the duck listens to: this track or another" }, // 444
    { "reverb_h8", "Thresh", "Reverb HOLD panel: the level above which the duck acts" }, // 445
    { "reverb_c1", "B Send", "Reverb ENGINE B panel: how much goes into the second engine, 0 to 100%" }, // 446
    { "reverb_c2", "B Size", "Reverb ENGINE B panel: how large the second engine's space is, 0 to 100%" }, // 447
    { "reverb_c3", "B Decay", "Reverb ENGINE B panel: how long the second engine's tail rings, 0 to 100%" }, // 448
    { "reverb_c4", "B Diffuse", "Reverb ENGINE B panel: how quickly the second engine's reflections blur, 0 to 100%" }, // 449
    { "reverb_c5", "B5", "Reverb ENGINE B panel: the second engine's fifth knob, named by its model, 0 to 100%" }, // 450
    { "reverb_c6", "B6", "Reverb ENGINE B panel: the second engine's sixth knob, named by its model, 0 to 100%" }, // 451
    { "reverb_c7", "B7", "Reverb ENGINE B panel: the second engine's seventh knob, named by its model, 0 to 100%" }, // 452
    { "reverb_c8", "B8", "Reverb ENGINE B panel: the second engine's eighth knob, named by its model, 0 to 100%" }, // 453
    { "reverb_d1", "B2 1", "Reverb ENGINE B, second panel: knob 1 of the second engine, named by its model, 0 to 100%" }, // 454
    { "reverb_d2", "B2 2", "Reverb ENGINE B, second panel: knob 2 of the second engine, named by its model, 0 to 100%" }, // 455
    { "reverb_d3", "B2 3", "Reverb ENGINE B, second panel: knob 3 of the second engine, named by its model, 0 to 100%" }, // 456
    { "reverb_d4", "B2 4", "Reverb ENGINE B, second panel: knob 4 of the second engine, named by its model, 0 to 100%" }, // 457
    { "reverb_d5", "B2 5", "Reverb ENGINE B, second panel: knob 5 of the second engine, named by its model, 0 to 100%" }, // 458
    { "reverb_d6", "B2 6", "Reverb ENGINE B, second panel: knob 6 of the second engine, named by its model, 0 to 100%" }, // 459
    { "reverb_d7", "B2 7", "Reverb ENGINE B, second panel: knob 7 of the second engine, named by its model, 0 to 100%" }, // 460
    { "reverb_d8", "B2 8", "Reverb ENGINE B, second panel: knob 8 of the second engine, named by its model, 0 to 100%" }, // 461
    { "reverb_on_send", "Send On", "Runs the reverb's SEND panel; off, its settings are passed over" }, // 462
    { "reverb_on_mod", "Mod On", "Runs the reverb's MOD panel; off, the tail is not modulated" }, // 463
    { "reverb_on_hold", "Hold On", "Runs the reverb's HOLD panel; off, there is no freeze and no duck" }, // 464
    { "reverb_lowdecay", "Low Decay", "How much longer or shorter the reverb's lows ring than the rest; the middle is even" }, // 465
    { "delay_h1", "Mode", "DELAY's KODAMA panel: which way the echoes are caught and played back" }, // 466
    { "delay_h2", "Blur", "DELAY's KODAMA panel: how much each echo is smeared, 0 to 100%" }, // 467
    { "delay_h3", "Loss", "DELAY's KODAMA panel: how much each echo loses, like a worn copy, 0 to 100%" }, // 468
    { "delay_h4", "Melt", "DELAY's KODAMA panel: how much each echo melts into the next, 0 to 100%" }, // 469
    { "delay_h5", "Drift", "DELAY's KODAMA panel: how far the echoes drift in pitch and time, 0 to 100%" }, // 470
    { "delay_h6", "Shimmer", "DELAY's KODAMA panel: how much octave shimmer the echoes gather, 0 to 100%" }, // 471
    { "delay_h7", "Scale", "DELAY's KODAMA panel: the scale the echoes are tuned to" }, // 472
    { "delay_h8", "Freeze", "DELAY's KODAMA panel: holds the echoes caught so far, without end" }, // 473
    { "filter_curve1", "F1 Curve", "FILTER, seventh panel: the curve of filter one's envelope, from straight to sharply bent" }, // 474
    { "filter_curve2", "F2 Curve", "FILTER, seventh panel: the curve of filter two's envelope, from straight to sharply bent" }, // 475
    { "filter_lfo_phase", "Phase", "FILTER, seventh panel: where in its cycle the LFO starts, 0 to 100% of a turn" }, // 476
    { "filter_trim1", "F1 Trim", "FILTER, seventh panel: the level out of filter one, 0 to 100%" }, // 477
    { "filter_trim2", "F2 Trim", "FILTER, seventh panel: the level out of filter two, 0 to 100%" }, // 478
    { "filter_slope1", "F1 Slope", "FILTER, seventh panel: how steep filter one is; the middle is its usual slope" }, // 479
    { "filter_slope2", "F2 Slope", "FILTER, seventh panel: how steep filter two is; the middle is its usual slope" }, // 480
    { "filter_wet", "Dry/Wet", "FILTER, seventh panel: the filtered sound against the dry, 0 to 100%" }, // 481
    { "delay_i1", "Slope", "DELAY's SPECTRAL panel: how the repeats change from low to high frequencies" }, // 482
    { "delay_i2", "Spread", "DELAY's SPECTRAL panel: how far the bands' repeats are spread in time, 0 to 100%" }, // 483
    { "delay_i3", "Focus", "DELAY's SPECTRAL panel: how narrowly the repeats keep to the strongest bands, 0 to 100%" }, // 484
    { "delay_i4", "Diffuse", "DELAY's SPECTRAL panel: how much the repeats are blurred, 0 to 100%" }, // 485
    { "delay_i5", "Motion", "DELAY's SPECTRAL panel: how much the bands' repeats move by themselves, 0 to 100%" }, // 486
    { "delay_i6", "Filter", "DELAY's SPECTRAL panel: where the repeats are filtered, dark to bright" }, // 487
    { "delay_i7", "Center", "DELAY's SPECTRAL panel: the frequency the spectral repeats gather about" }, // 488
    { "delay_i8", "Color", "DELAY's SPECTRAL panel: the repeats darker or brighter; the middle is neutral" }, // 489
    { "delay_j1", "Rotate", "DELAY's BEND panel: how far each repeat turns about the stereo field, 0 to 100%" }, // 490
    { "delay_j2", "Warp", "DELAY's BEND panel: how much each repeat bends in time, 0 to 100%" }, // 491
    { "delay_j3", "Refract", "DELAY's BEND panel: how much each repeat is broken up in pitch, 0 to 100%" }, // 492
    { "delay_j4", "Cloud", "DELAY's BEND panel: how much each repeat is scattered into a cloud, 0 to 100%" }, // 493
    { "delay_j5", "Dly J5", "DELAY's BEND panel: a place with nothing in it" }, // 494
    { "delay_j6", "Dly J6", "DELAY's BEND panel: a place with nothing in it" }, // 495
    { "delay_j7", "Dly J7", "DELAY's BEND panel: a place with nothing in it" }, // 496
    { "delay_j8", "Dly J8", "DELAY's BEND panel: a place with nothing in it" }, // 497
    { "sample_engine", "Engine", "What plays the SAMPLE layer: SAMPLER, VOLQ or ZURADOVURA; the last two are the whole machine, its patch the machine's patch" }, // 498
    { "filter_f1_form", "F1 Form", "FILTER, eighth panel: the form of filter one, the shape of its response" }, // 499
    { "filter_f1_form_a", "F1 Form A", "FILTER, eighth panel: the first setting of filter one's form, named by the form, 0 to 100%" }, // 500
    { "filter_f1_form_b", "F1 Form B", "FILTER, eighth panel: the second setting of filter one's form, named by the form, 0 to 100%" }, // 501
    { "filter_f1_form_c", "F1 Form C", "FILTER, eighth panel: the third setting of filter one's form, named by the form, 0 to 100%" }, // 502
    { "filter_f2_form", "F2 Form", "FILTER, eighth panel: the form of filter two, the shape of its response" }, // 503
    { "filter_f2_form_a", "F2 Form A", "FILTER, eighth panel: the first setting of filter two's form, named by the form, 0 to 100%" }, // 504
    { "filter_f2_form_b", "F2 Form B", "FILTER, eighth panel: the second setting of filter two's form, named by the form, 0 to 100%" }, // 505
    { "filter_f2_form_c", "F2 Form C", "FILTER, eighth panel: the third setting of filter two's form, named by the form, 0 to 100%" }, // 506
};
