(Radius compensation: G40 before two moves were compensated)
%
G54 G17 G1 X0 Y-10 Z0 F600
G41 D10
G1 X0 Y0
G40
M30
