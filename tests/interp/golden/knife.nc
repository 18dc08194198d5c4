(setup Knife=1)
(A tangential knife: it turns into each cut, a plunge waits for the next cut, a sharp corner lifts it)
%
G54 G0 X0 Y0 Z5
G1 Z-1 F600
G1 X10
G1 X10 Y10
G1 X0 Y0
G2 X10 Y0 I5 J0
G0 Z5
M30
