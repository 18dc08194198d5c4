(In the preview a word beyond the soft limit is reported once, counted, and the moves are marked)
%
G54 G0 X10
G0 X450
G0 X460
G0 X20
G0 Y600
M30
