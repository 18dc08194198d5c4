(An axis line without a G word may carry only spindle or coolant words)
%
G54 G1 X1 F600
X2 M6
M30
