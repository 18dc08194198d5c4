(The machine has no C axis)
%
G54 G0 X1
G0 C10
M30
