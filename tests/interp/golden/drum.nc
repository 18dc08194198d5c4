(setup Drum=1)
(Engraving on a drum: Y words turn A, an arc on the unrolled surface becomes short lines)
%
G54 G1 X0 Y0 Z0 F600
G1 X10 Y5
G2 X20 Y5 I5 J0
M30
