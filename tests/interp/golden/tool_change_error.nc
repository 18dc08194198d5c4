(An error in M6.txt: three lines, tool 0 selected because #940 is 0, and -110)
(setup ToolChangeMode=1)
(tool 3 1 0 6 50 12000 800 18000 0 0)
(macro M6.txt)
|%
|M99
|Simulation
|G0 Z0
|M12
|M99
%
M6 T3
M30
