(Tool-change mode 1: M6 runs M6.txt, found whatever the case of its name; the macro may pick another tool through #920)
(setup ToolChangeMode=1)
(tool 3 1 0 6 50 12000 800 18000 0 0)
(tool 4 2 0 8 60 0 0 0 0 0)
(macro m6.TXT)
|%
|M99
|Simulation
|G0 Z0
|#920=4
|M99
%
M6 T3
M30
