(G28 without axes: Z rises first when the park Z is above; with an axis word only that axis goes)
%
G54 G0 X10 Y10 Z0
G28
G0 X10 Y10 Z20
G28 Z0
M30
