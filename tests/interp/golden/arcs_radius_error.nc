(An arc by radius whose start and end coincide has no centre)
%
G54 G1 X0 Y0 F600
G2 X0 Y0 R5
M30
