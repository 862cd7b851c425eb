#include "CliCommands.h"

const char* HelpText()
{
    return R"(用法：
  tavrel-quillon-cli preview 规则 [选项] 路径...
  tavrel-quillon-cli rename  规则 [选项] 路径...
  tavrel-quillon-cli undo [批次编号]
  tavrel-quillon-cli history [--json]
  tavrel-quillon-cli recover --finish|--rollback
  tavrel-quillon-cli tags show 文件... [--json]
  tavrel-quillon-cli tags set 文件 [--v1|--v2] [--title 文本] [--artist 文本] [--album 文本]
                              [--year 文本] [--track 数字] [--comment 文本] [--genre 流派]
  tavrel-quillon-cli tags remove 文件 --v1 [--with-lyrics3] | --v2

与 Tavrel-Quillon 窗口程序使用同一个更名引擎：同样的规则、同样排序的文件列表、同样的更名日志。

路径：文件夹加入其中的全部文件（与“选择目录”相同，不含子文件夹），文件按给出的顺序加入。
以“-”开头的路径请写在“--”之后。

规则（只能给出一个）：
  --number                 编号（窗口的“常规文件处理”选项卡）
      --prefix 文本  --name 文本  --suffix 文本  --digits 位数  --start 起始量  --step 增量
      --ext-prefix 文本  --ext 新扩展名  --ext-suffix 文本  --ext-digits 位数
      --scope name|ext|all   改写文件名、扩展名或全部（默认 name）
  --replace 查找内容 --with 替换为   查找、替换和删除（“批量/替换/删除”选项卡；--with "" 表示删除）
      --case-sensitive       区分大小写
      --scope name|ext|all   在文件名、扩展名或全部中查找（默认 name）
  --insert 文本              插入字符（“字符批量插入文件名”选项卡）
      --at 位置 | --at-end   插入到文件名的第几个字符（从 1 起，默认 1）或末尾
      --ext-insert 文本 [--ext-at 位置 | --ext-at-end]   插入到扩展名
  --case upper|lower|first-upper|first-lower   大小写（“文件名大小写设置”选项卡）
      --scope name|ext|all   改变文件名、扩展名或全部（默认 all）
  --tags 命名模式            按 MP3 标签命名（“MP3标签命名”选项卡），#1 艺术家 #2 歌曲名 #3 专辑
                             #4 音轨 #5 年代 #6 流派，例如 "#1-#2"
      --v1-first             先读 ID3v1（默认先读 ID3v2）

其他选项：
  --order    按顺序更名：允许名称互换和链式更名（如 1→2、2→3）
  --json     输出 JSON 数组，每行一个对象 {"folder","old","new","status","reason"}
  --help     显示本说明

preview 每行输出：旧文件名、新文件名、冲突原因（如有），以制表符分隔；名称中的
反斜杠、制表符、换行写作 \\、\t、\n（详见 man tavrel-quillon-cli）。
rename 更名并输出每行的结果和汇总；每一批都记入更名日志
（$XDG_STATE_HOME/tavrel-quillon/，默认 ~/.local/state/tavrel-quillon/）。

undo      撤消最近一次（或指定编号的）已完成批次；只处理仍然使用该批次所给新名称、
          且仍是该批次所更名的那个文件的文件（已被替换的文件跳过并列出）。
history   列出已完成的批次：编号、时间、文件夹、文件数。
recover   完成（--finish）或回滚（--rollback）被中断的批次；只移动日志所记的文件。
已损坏的日志由 history 和 recover 列出（文件名、行号、损坏之处），退出状态为 1；
recover 只处理日志中还能读出的移动。

退出状态：0 全部成功（preview：没有冲突）；1 有行失败或有冲突；2 用法错误。
)";
}
