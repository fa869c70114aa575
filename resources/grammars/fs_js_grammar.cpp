// The JScript grammar: lexer settings, keywords, type aliases, syntax messages and rules.
#include "script/fs_ijs.h"

namespace fs {

// Supplies the whole JScript syntax as one XML text. The parser block sets the comment marks,
// quotes, keywords and numbered messages; the elements after it are rules that refer to each other
// by name. Reading starts at program, which leads through statements to statement, and from there
// to the separate statement kinds and to expression. Precedence comes from nesting: expression
// holds the comparisons, simpleexpression the additive operators, term the multiplicative ones and
// factor the operands. The node, add and addtext attributes give C-style source the names that the
// Pascal grammar uses, so != carries the text <> and && the text and.
std::string_view JScriptGrammarText()
{
    // The GRAMMAR delimiter is needed because the text itself contains a closing parenthesis
    // followed by a quote, as in the rule for ")", which would end a plain raw string. The XML
    // declaration must directly follow the opening parenthesis, since XML allows nothing before
    // it. Alternatives with a common beginning stand longest first: >= before >, and assignstmt
    // before callstmt, as both begin with a designator. The optional semicolon belongs to
    // statement, so in "if (a) b; else c;" the first branch takes "b;" and else still follows. A
    // do loop becomes a repeatstmt marked inverse, because it repeats while its condition holds.
    return R"GRAMMAR(<?xml version="1.0"?>
<language text="JScript">
<parser>
 <commentline1 text="//"/>
 <commentblock1 text="/*,*/"/>
 <commentblock2 text="/*,*/"/>
 <stringquotes text="&#34;"/>
 <hexsequence text="0x"/>
 <declarevars text="0"/>
 <keywords>
  <break/>
  <case/>
  <continue/>
  <default/>
  <delete/>
  <do/>
  <else/>
  <except/>
  <finally/>
  <for/>
  <function/>
  <import/>
  <in/>
  <is/>
  <if/>
  <new/>
  <return/>
  <switch/>
  <try/>
  <var/>
  <while/>
  <with/>
 </keywords>
 <errors>
  <err1 text="Identifier expected"/>
  <err2 text="Expression expected"/>
  <err3 text="Statement expected"/>
  <err4 text="':' expected"/>
  <err5 text="';' expected"/>
  <err6 text="'.' expected"/>
  <err7 text="')' expected"/>
  <err8 text="']' expected"/>
  <err9 text="'=' expected"/>
  <err10 text="'{' expected"/>
  <err11 text="'}' expected"/>
  <err12 text="'(' expected"/>
  <err14 text="'WHILE' expected"/>
  <err17 text="'FINALLY' or 'EXCEPT' expected"/>
  <err18 text="'[' expected"/>
  <err19 text="'..' expected"/>
  <err20 text="'&#62;' expected"/>
 </errors>
</parser>
<types/>
<empty/>
<program>
 <statements/>
</program>
<statements node="compoundstmt">
 <optionalloop>
  <statement/>
 </optionalloop>
</statements>
<block>
 <char text="{"/>
 <statements/>
 <char text="}" err="err11"/>
</block>
<importstmt node="uses">
 <keyword text="import"/>
 <loop text=",">
  <string err="err1" add="file"/>
 </loop>
</importstmt>
<varstmt>
 <keyword text="var"/>
 <loop text=",">
  <vardecl/>
 </loop>
</varstmt>
<vardecl node="var">
 <ident add="ident"/>
 <optional>
  <array/>
 </optional>
 <optional>
  <initvalue/>
 </optional>
</vardecl>
<array node="array">
 <char text="["/>
 <loop text=",">
  <arraydim err="err2"/>
 </loop>
 <char text="]" err="err8"/>
</array>
<arraydim node="dim">
 <expression/>
</arraydim>
<factor>
 <switch>
  <designator/>
  <number add="number"/>
  <string add="string"/>
  <sequence>
   <char text="(" add="op"/>
   <expression err="err2"/>
   <char text=")" err="err7" add="op"/>
  </sequence>
  <sequence>
   <char text="!" add="op" addtext="not"/>
   <factor err="err2"/>
  </sequence>
  <sequence>
   <char text="["/>
   <setconstructor err="err2"/>
   <char text="]" err="err8"/>
  </sequence>
  <newoperator/>
  <sequence>
   <char text="&#60;"/>
   <frstring/>
   <char text="&#62;" err="err20"/>
  </sequence>
 </switch>
</factor>
<setnode>
 <expression/>
 <optional>
  <char text="."/>
  <char text="." add="range"/>
  <expression/>
 </optional>
</setnode>
<newoperator node="new">
 <keyword text="new"/>
 <designator err="err2"/>
</newoperator>
<relop>
 <switch>
  <sequence>
   <char text="&#62;"/>
   <char text="=" add="op" addtext="&#62;=" skip="0"/>
  </sequence>
  <sequence>
   <char text="&#60;"/>
   <char text="=" add="op" addtext="&#60;=" skip="0"/>
  </sequence>
  <char text="&#62;" add="op" addtext="&#62;"/>
  <char text="&#60;" add="op" addtext="&#60;"/>
  <sequence>
   <char text="="/>
   <char text="=" add="op" addtext="=" skip="0"/>
  </sequence>
  <sequence>
   <char text="!"/>
   <char text="=" add="op" addtext="&#60;&#62;" skip="0"/>
  </sequence>
  <keyword text="in" add="op" addtext="in"/>
  <keyword text="is" add="op" addtext="is"/>
 </switch>
</relop>
<addop>
 <switch>
  <char text="+" add="op"/>
  <char text="-" add="op"/>
  <sequence>
   <char text="|"/>
   <char text="|" add="op" addtext="or"/>
  </sequence>
  <char text="^" add="op" addtext="xor"/>
 </switch>
</addop>
<mulop>
 <switch>
  <char text="*" add="op"/>
  <char text="/" add="op"/>
  <keyword text="div" add="op" addtext="div"/>
  <char text="%" add="op" addtext="mod"/>
  <sequence>
   <char text="&"/>
   <char text="&" add="op" addtext="and"/>
  </sequence>
  <sequence>
   <char text="&#60;"/>
   <char text="&#60;" add="op" addtext="shl" skip="0"/>
  </sequence>
  <sequence>
   <char text="&#62;"/>
   <char text="&#62;" add="op" addtext="shr" skip="0"/>
  </sequence>
 </switch>
</mulop>
<designator node="dsgn">
 <optional>
  <char text="&" add="addr"/>
 </optional>
 <ident add="node"/>
 <optionalloop>
  <switch>
   <sequence>
    <char text="."/>
    <keyword add="node"/>
   </sequence>
   <sequence>
    <char text="[" add="node"/>
    <exprlist err="err2"/>
    <char text="]" err="err8"/>
   </sequence>
   <sequence>
    <char text="("/>
    <optional>
     <exprlist/>
    </optional>
    <char text=")" err="err7"/>
   </sequence>
  </switch>
 </optionalloop>
</designator>
<exprlist>
 <loop text=",">
  <expression/>
 </loop>
</exprlist>
<statement>
 <switch>
  <breakstmt/>
  <continuestmt/>
  <deletestmt/>
  <dowhilestmt/>
  <forstmt/>
  <functionstmt/>
  <ifstmt/>
  <importstmt/>
  <returnstmt/>
  <switchstmt/>
  <trystmt/>
  <varstmt/>
  <whilestmt/>
  <withstmt/>
  <assignstmt/>
  <callstmt/>
  <block/>
 </switch>
 <optional>
  <char text=";"/>
 </optional>
</statement>
<breakstmt>
 <keyword text="break" node="break"/>
</breakstmt>
<continuestmt>
 <keyword text="continue" node="continue"/>
</continuestmt>
<deletestmt node="delete">
 <keyword text="delete"/>
 <designator err="err2"/>
</deletestmt>
<assignstmt node="assignstmt">
 <designator/>
 <switch>
  <sequence>
   <char text="+" add="modificator"/>
   <char text="=" skip="0"/>
  </sequence>
  <sequence>
   <char text="-" add="modificator"/>
   <char text="=" skip="0"/>
  </sequence>
  <sequence>
   <char text="*" add="modificator"/>
   <char text="=" skip="0"/>
  </sequence>
  <sequence>
   <char text="/" add="modificator"/>
   <char text="=" skip="0"/>
  </sequence>
  <char text="="/>
 </switch>
 <expression err="err2"/>
</assignstmt>
<callstmt node="callstmt">
 <designator/>
 <optionalswitch>
  <sequence>
   <char text="+"/>
   <char text="+" add="modificator" skip="0"/>
  </sequence>
  <sequence>
   <char text="-"/>
   <char text="-" add="modificator" skip="0"/>
  </sequence>
 </optionalswitch>
</callstmt>
<returnstmt node="return">
 <keyword text="return"/>
 <optional>
  <expression/>
 </optional>
</returnstmt>
<ifstmt node="ifstmt">
 <keyword text="if"/>
 <char text="(" err="err12"/>
 <expression err="err2"/>
 <char text=")" err="err7"/>
 <statement node="thenstmt"/>
 <optional>
  <keyword text="else"/>
  <statement node="elsestmt"/>
 </optional>
</ifstmt>
<switchstmt node="casestmt">
 <keyword text="switch"/>
 <char text="(" err="err12"/>
 <expression err="err2"/>
 <char text=")" err="err7"/>
 <char text="{" err="err10"/>
 <loop>
  <caseselector/>
 </loop>
 <optional>
  <keyword text="default"/>
  <char text=":" err="err4"/>
  <statement/>
 </optional>
 <char text="}" err="err11"/>
</switchstmt>
<caseselector node="caseselector">
 <keyword text="case"/>
 <setconstructor err="err2"/>
 <char text=":" err="err4"/>
 <statement/>
</caseselector>
<dowhilestmt node="repeatstmt">
 <keyword text="do"/>
 <statement/>
 <optional>
  <char text=";"/>
 </optional>
 <keyword text="while" err="err14"/>
 <char text="(" err="err12"/>
 <expression err="err2"/>
 <empty add="inverse"/>
 <char text=")" err="err7"/>
 <char text=";" err="err5"/>
</dowhilestmt>
<whilestmt node="whilestmt">
 <keyword text="while"/>
 <char text="(" err="err12"/>
 <expression err="err2"/>
 <char text=")" err="err7"/>
 <statement/>
</whilestmt>
<forstmt node="cppforstmt">
 <keyword text="for"/>
 <char text="(" err="err12"/>
 <forstmtitem/>
 <char text=";" err="err5"/>
 <expression err="err2"/>
 <char text=";" err="err5"/>
 <forstmtitem/>
 <char text=")" err="err7"/>
 <statement/>
</forstmt>
<forstmtitem>
 <switch>
  <assignstmt/>
  <callstmt/>
  <varstmt/>
  <empty node="empty"/>
 </switch>
</forstmtitem>
<trystmt node="trystmt">
 <keyword text="try"/>
 <statement/>
 <switch err="err17">
  <sequence>
   <keyword text="finally"/>
   <statement node="finallystmt"/>
  </sequence>
  <sequence>
   <keyword text="except"/>
   <statement node="exceptstmt"/>
  </sequence>
 </switch>
</trystmt>
<functionstmt node="function">
 <functionheading/>
 <block/>
</functionstmt>
<functionheading>
 <keyword text="function"/>
 <ident err="err2" add="name"/>
 <formalparameters/>
</functionheading>
<formalparameters node="parameters">
 <char text="("/>
 <optionalloop text=",">
  <formalparam/>
 </optionalloop>
 <char text=")" err="err7"/>
</formalparameters>
<formalparam node="var">
 <optional>
  <char text="&" add="varparam"/>
 </optional>
 <ident add="ident"/>
</formalparam>
<withstmt node="with">
 <keyword text="with"/>
 <char text="("/>
 <designator err="err2"/>
 <char text=")" err="err7"/>
 <statement/>
</withstmt>
<initvalue node="init">
 <char text="="/>
 <expression err="err2"/>
</initvalue>
<expression node="expr">
 <simpleexpression/>
 <optionalloop>
  <relop/>
  <simpleexpression/>
 </optionalloop>
</expression>
<simpleexpression>
 <optional>
  <char text="-" add="op" addtext="unminus"/>
 </optional>
 <term/>
 <optionalloop>
  <addop/>
  <term/>
 </optionalloop>
</simpleexpression>
<term>
 <factor/>
 <optionalloop>
  <mulop/>
  <factor/>
 </optionalloop>
</term>
<setconstructor node="set">
 <loop text=",">
  <setnode/>
 </loop>
</setconstructor>
</language>
)GRAMMAR";
}

}
