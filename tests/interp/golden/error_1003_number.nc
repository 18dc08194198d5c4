(A sign where a word should start)
%
G54 G0 X1
G0 X10 +5
M30
