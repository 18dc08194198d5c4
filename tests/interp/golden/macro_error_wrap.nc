(An error inside a macro: three lines for the operator, and -110 at the calling line)
(macro M7.txt)
|%
|M99
|Simulation
|G0 X1
|G255
|M99
%
G0 X5
M7
G0 X6
M30
