(Tool-change mode 2: a tool missing from the table is no error; #950 keeps the tool in the spindle)
(setup ToolChangeMode=2)
%
M6 T99
M30
