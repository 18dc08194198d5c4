(Spindle and coolant words with moves; an axis line with M8 switches the coolant with its move)
%
G54 S1000
G0 X1 M3
G1 X2 F600 M8
X3 M9
M5
S30000
M30
