// Preprocessor helpers for the coding macros: apply a macro to each argument.
#pragma once

// Makes the preprocessor scan its arguments once more. A __VA_ARGS__ forwarded into another macro
// is then split at its commas again; MSVC's traditional preprocessor would otherwise pass it on as
// a single argument.
#define PELORA_PP_EXPAND(...) __VA_ARGS__
// Counts 1 to 48 arguments by putting them in front of the falling sequence 48 ... 0 and taking
// whatever lands in 49th place. With (a, b, c) the sequence starts in 4th place, so the 49th place
// holds 48 - 45 = 3. An empty list counts as 1, because it is still one empty argument. A bare
// comma separates arguments even inside angle brackets: std::map<K, V> counts as two.
#define PELORA_PP_NARG(...) PELORA_PP_NARG_(__VA_ARGS__, PELORA_PP_RSEQ())
// This extra level lets PELORA_PP_RSEQ() expand into its separate numbers before PELORA_PP_ARG_N
// matches them to parameters. Called directly, PELORA_PP_ARG_N would see the whole sequence as one
// argument.
#define PELORA_PP_NARG_(...) PELORA_PP_EXPAND(PELORA_PP_ARG_N(__VA_ARGS__))
// Yields its 49th argument, N; the 48 parameters before it only use up places. The variadic tail
// swallows the numbers left over.
#define PELORA_PP_ARG_N(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, _20, \
                        _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, _33, _34, _35, _36, _37, _38,  \
                        _39, _40, _41, _42, _43, _44, _45, _46, _47, _48, N, ...)                                 \
  N
// Must fall by one at each step, or the counts come out wrong. The closing 0 is never a count:
// with a single argument it is what fills the variadic tail of PELORA_PP_ARG_N, which would
// otherwise be empty. To raise the limit of 48, extend this sequence, the parameters of
// PELORA_PP_ARG_N and the PELORA_PP_FE_ chain together.
#define PELORA_PP_RSEQ()                                                                                         \
  48, 47, 46, 45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, \
      20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0
// Expands both arguments before they are joined, so a count of 3 produces the name PELORA_PP_FE_3.
#define PELORA_PP_CAT(a, b) PELORA_PP_CAT_(a, b)
// The ## operator joins its operands unexpanded. Used directly, it would paste the name
// PELORA_PP_NARG instead of the number it yields.
#define PELORA_PP_CAT_(a, b) a##b

// PELORA_PP_FOR_EACH(M, ctx, a, b, c) expands to M(ctx, a) M(ctx, b) M(ctx, c),
// separated by commas.
#define PELORA_PP_FOR_EACH(M, ctx, ...) \
  PELORA_PP_EXPAND(PELORA_PP_CAT(PELORA_PP_FE_, PELORA_PP_NARG(__VA_ARGS__))(M, ctx, __VA_ARGS__))
// The end of the chain: it writes no comma after its element, so the finished list has no trailing
// comma.
#define PELORA_PP_FE_1(M, c, x) M(c, x)
// Handles the first element and leaves the rest to the macro numbered one lower. A numbered family
// is needed because a macro is not expanded again inside its own expansion, so a single macro
// could not call itself.
#define PELORA_PP_FE_2(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_1(M, c, __VA_ARGS__))
// For (M, c, p, q, r) this gives M(c, p), then PELORA_PP_FE_2 gives M(c, q) and PELORA_PP_FE_1
// gives M(c, r): the elements keep their order and each one receives the same c.
#define PELORA_PP_FE_3(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_2(M, c, __VA_ARGS__))
#define PELORA_PP_FE_4(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_3(M, c, __VA_ARGS__))
#define PELORA_PP_FE_5(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_4(M, c, __VA_ARGS__))
#define PELORA_PP_FE_6(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_5(M, c, __VA_ARGS__))
#define PELORA_PP_FE_7(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_6(M, c, __VA_ARGS__))
#define PELORA_PP_FE_8(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_7(M, c, __VA_ARGS__))
#define PELORA_PP_FE_9(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_8(M, c, __VA_ARGS__))
#define PELORA_PP_FE_10(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_9(M, c, __VA_ARGS__))
#define PELORA_PP_FE_11(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_10(M, c, __VA_ARGS__))
#define PELORA_PP_FE_12(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_11(M, c, __VA_ARGS__))
#define PELORA_PP_FE_13(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_12(M, c, __VA_ARGS__))
#define PELORA_PP_FE_14(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_13(M, c, __VA_ARGS__))
#define PELORA_PP_FE_15(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_14(M, c, __VA_ARGS__))
#define PELORA_PP_FE_16(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_15(M, c, __VA_ARGS__))
#define PELORA_PP_FE_17(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_16(M, c, __VA_ARGS__))
#define PELORA_PP_FE_18(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_17(M, c, __VA_ARGS__))
#define PELORA_PP_FE_19(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_18(M, c, __VA_ARGS__))
#define PELORA_PP_FE_20(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_19(M, c, __VA_ARGS__))
#define PELORA_PP_FE_21(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_20(M, c, __VA_ARGS__))
#define PELORA_PP_FE_22(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_21(M, c, __VA_ARGS__))
#define PELORA_PP_FE_23(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_22(M, c, __VA_ARGS__))
#define PELORA_PP_FE_24(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_23(M, c, __VA_ARGS__))
#define PELORA_PP_FE_25(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_24(M, c, __VA_ARGS__))
#define PELORA_PP_FE_26(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_25(M, c, __VA_ARGS__))
#define PELORA_PP_FE_27(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_26(M, c, __VA_ARGS__))
#define PELORA_PP_FE_28(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_27(M, c, __VA_ARGS__))
#define PELORA_PP_FE_29(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_28(M, c, __VA_ARGS__))
#define PELORA_PP_FE_30(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_29(M, c, __VA_ARGS__))
#define PELORA_PP_FE_31(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_30(M, c, __VA_ARGS__))
#define PELORA_PP_FE_32(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_31(M, c, __VA_ARGS__))
#define PELORA_PP_FE_33(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_32(M, c, __VA_ARGS__))
#define PELORA_PP_FE_34(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_33(M, c, __VA_ARGS__))
#define PELORA_PP_FE_35(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_34(M, c, __VA_ARGS__))
#define PELORA_PP_FE_36(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_35(M, c, __VA_ARGS__))
#define PELORA_PP_FE_37(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_36(M, c, __VA_ARGS__))
#define PELORA_PP_FE_38(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_37(M, c, __VA_ARGS__))
#define PELORA_PP_FE_39(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_38(M, c, __VA_ARGS__))
#define PELORA_PP_FE_40(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_39(M, c, __VA_ARGS__))
#define PELORA_PP_FE_41(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_40(M, c, __VA_ARGS__))
#define PELORA_PP_FE_42(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_41(M, c, __VA_ARGS__))
#define PELORA_PP_FE_43(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_42(M, c, __VA_ARGS__))
#define PELORA_PP_FE_44(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_43(M, c, __VA_ARGS__))
#define PELORA_PP_FE_45(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_44(M, c, __VA_ARGS__))
#define PELORA_PP_FE_46(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_45(M, c, __VA_ARGS__))
#define PELORA_PP_FE_47(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_46(M, c, __VA_ARGS__))
// The longest list supported. With 49 elements PELORA_PP_ARG_N returns the 49th element itself in
// place of a count, and that is what gets joined to PELORA_PP_FE_.
#define PELORA_PP_FE_48(M, c, x, ...) M(c, x), PELORA_PP_EXPAND(PELORA_PP_FE_47(M, c, __VA_ARGS__))
