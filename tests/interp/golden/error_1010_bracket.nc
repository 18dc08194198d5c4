(A formula without its closing bracket)
%
G54 G0 X1
G0 X=(1+2
M30
