`timescale 1ns / 1ps
`define BUS_W 32
`define LAST (`BUS_W - 1)
`define MAX(a, b) ((a) > (b) ? (a) : (b))
`ifdef SIMULATION
module sim_model(input a);
endmodule
`elsif FPGA
module fpga_model(input a);
endmodule
`else
module top #(
    parameter integer DEPTH = 1_024,
    parameter AW = $clog2(DEPTH), W = 8'h10,
    localparam signed [7:0] OFFSET = -4'sd3,
    parameter [3:0] MASK = 4'b10x1
) (
    input wire [`BUS_W-1:0] d,
    output reg [`LAST:0] q,
    input [AW-1:0] addr,
    output [W*2-1:0] wide,
    input [(W >> 1) + OFFSET ? 3 : 1 : 0] sel,
    input [`MAX(2, 3):0] m,
    input clk, input prop, input phy_clk, input phy_update, input [23:0] dt, input reset
);
endmodule
`endif
