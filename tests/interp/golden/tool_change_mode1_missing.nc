(Tool-change mode 1 without M6.txt: the warning, and the tool of #950 is selected again, not T3)
(setup ToolChangeMode=1)
(tool 3 1 0 6 50 12000 800 18000 0 0)
(tool 2 1 0 4 40 0 0 0 0 0)
(var 940=1)
(var 950=2)
%
M6 T3
M30
