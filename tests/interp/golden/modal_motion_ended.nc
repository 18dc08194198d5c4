(A line with other words ends the modal motion: the axis line after it is ambiguous)
%
G54 G1 X10 F600
X20
F500
X30
