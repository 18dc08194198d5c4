(Tool-change mode 0: M6 runs the M66 macro and sends M6; the tool's values reach the variables)
(setup ToolChangeMode=0)
(tool 3 1 0 6 50 12000 800 18000 0 0)
(macro M66.txt)
|%
|M99
|Simulation
|G0 Z0
|M99
%
M6 T3
M30
