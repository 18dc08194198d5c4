(F0 is refused by the range check of the F word)
%
G54 G1 X1 F0
M30
