(A tool missing from the table stops M6 unless the back end changes tools)
(setup ToolChangeMode=1)
%
M6 T7
M30
