(N first on a line is accepted; after another word it is refused)
%
N10 G54 G0 X1
N20 G1 X2 F600
G1 N30 X3
