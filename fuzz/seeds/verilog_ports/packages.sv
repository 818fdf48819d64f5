package cfg;
  parameter W = 8;
  localparam int D = W * 2, E = 3;
  typedef logic [W-1:0] word_t;
endpackage
import cfg::W;
parameter A = cfg::W + 1;
`define PFX(x) in_``x
`define MAX(a, b) ((a) > (b) ? (a) : (b))
`include "defs.vh"
module top import cfg::*; #(parameter N = cfg::D) (
  input `PFX(a), input `PFX(b),
  input [`MAX(`MAX(0, 1), 31):0] w,
  input cfg::word_t c, input [N-1:0] d, input [E:0] e, output [A-1:0] y,
  output a
);
endmodule
