(F above the fastest axis is lowered to it and reported once per run)
%
G54 G1 X1 F9000
X2 F8000
M30
